/*
 * Solves the two-dipole system by Cramer's rule, with one determinant shared by all six results.
 */
#include "response/tensor.hpp"

namespace csamt {

cplx magnetic_determinant(const Fields& f) { return f.x.hx * f.y.hy - f.x.hy * f.y.hx; }

TensorResults impedance_tensor(const Fields& f) {
  const DipoleFields& x = f.x;
  const DipoleFields& y = f.y;
  // Swapping the dipoles negates this and every numerator alike, so the results do not depend on
  // their order.
  const cplx det = magnetic_determinant(f);
  TensorResults zab;
  zab[0] = (x.ex * y.hy - y.ex * x.hy) / det;  // Zxx
  zab[1] = (y.ex * x.hx - x.ex * y.hx) / det;  // Zxy
  zab[2] = (x.ey * y.hy - y.ey * x.hy) / det;  // Zyx
  zab[3] = (y.ey * x.hx - x.ey * y.hx) / det;  // Zyy
  zab[4] = (x.hz * y.hy - y.hz * x.hy) / det;  // A
  zab[5] = (y.hz * x.hx - x.hz * y.hx) / det;  // B
  return zab;
}

}  // namespace csamt
