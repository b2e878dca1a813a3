#include "response/tensor_errors.hpp"

#include <cmath>
#include <cstddef>

#include "response/tensor.hpp"
#include "synthesis/fields.hpp"

namespace csamt::response {

using csamt1d::cplx;
using csamt1d::TensorErrors;

TensorErrors propagate_tensor_errors(const csamt1d::Fields& f, const csamt1d::FieldErrors& e) {
  const csamt::TensorResults z = csamt::impedance_tensor(f);
  const cplx det = csamt::magnetic_determinant(f);
  // |H^-1| elementwise, H = [[Hx of the x-dipole, Hx of the y-dipole], [Hy ..., Hy ...]].
  const double m11 = std::abs(f.y.hy / det), m12 = std::abs(f.y.hx / det);
  const double m21 = std::abs(f.x.hy / det), m22 = std::abs(f.x.hx / det);
  // Row (t1, t2) of the tensor for the field v, whose bounds are ev_x (x-dipole)
  // and ev_y (y-dipole): (|dv| + |t1| |dHx| + |t2| |dHy|) |H^-1| per dipole column.
  const auto row = [&](double ev_x, double ev_y, std::size_t k, double& t1, double& t2) {
    const double a1 = std::abs(z[k]), a2 = std::abs(z[k + 1]);
    const double c_x = ev_x + a1 * e.x.hx + a2 * e.x.hy;
    const double c_y = ev_y + a1 * e.y.hx + a2 * e.y.hy;
    t1 = c_x * m11 + c_y * m21;
    t2 = c_x * m12 + c_y * m22;
  };
  TensorErrors out{};
  row(e.x.ex, e.y.ex, 0, out.zxx, out.zxy);
  row(e.x.ey, e.y.ey, 2, out.zyx, out.zyy);
  row(e.x.hz, e.y.hz, 4, out.a, out.b);
  return out;
}

}  // namespace csamt::response
