// Mode matrices of the air and of one anisotropic layer, and the guarded
// exponential that carries the modes across a layer.
//
// Rows of the mode matrices are the components of the field vector that is
// continuous across every interface; columns are the modes exp(-gamma z)
// (first half, decaying downward) and exp(+gamma z) (second half), with gamma
// one of u, v (layer) or u0 (air).  Every element is assigned explicitly on
// each call: no general matrix algebra, nothing allocated.

#include "earth/mode_matrices.hpp"

#include <cmath>

#include "common/constants.hpp"
#include "linalg/complex_division.hpp"

namespace csamt {

cplx clamped_exp(cplx z) {
  cplx z1 = z;
  const double x1 = z1.real();
  // |Re z| above 100 would give factors (and reciprocals) near the ends of the
  // double range; the phase of such a factor is dropped on purpose.
  if (std::fabs(x1) > 100.0) z1 = cplx(std::copysign(100.0, x1), 0.0);
  return std::exp(z1);
}

cplx air_vertical_wavenumber(double kr2, cplx k0_squared) {
  const cplx arg(kr2 - k0_squared.real(), 0.0 - k0_squared.imag());
  // Above the air's wavenumber the argument is on the cut of the principal
  // root, which would give +i*sqrt(k0^2 - kr^2): the incoming wave under
  // exp(-i omega t).  The outgoing (radiating) root is the other one, the limit
  // of the principal root of a slightly lossy air: Re u0 >= 0, Im u0 <= 0.
  if (arg.imag() == 0.0 && arg.real() < 0.0) return cplx(0.0, -std::sqrt(-arg.real()));
  return std::sqrt(arg);
}

ModeMatrices air_mode_matrices(const Earth& earth, const WavenumberPair& bk) {
  ModeMatrices out;
  CMat<4>& t = out.y_modes;
  CMat<6>& x_t = out.x_modes;
  const cplx ikx(0.0, bk.kx);
  const cplx iky(0.0, bk.ky);
  // Air: kappa^2 = k0^2.
  const cplx k0_squared = earth.k0_squared();
  const cplx u0 = air_vertical_wavenumber(bk.kr2, k0_squared);
  cplx ccc = division::reciprocal(k0_squared);
  const cplx cccx = ikx * ccc;
  const cplx cccy = iky * ccc;
  ccc = u0 * ccc;
  out.air = true;
  out.gamma_u = u0;
  out.gamma_v = u0;
  out.kappa2 = k0_squared;

  t(1, 1) = 1.0;   t(1, 2) = 0.0;  t(1, 3) = 1.0;  t(1, 4) = 0.0;
  t(2, 1) = 0.0;   t(2, 2) = 1.0;  t(2, 3) = 0.0;  t(2, 4) = 1.0;
  t(3, 1) = -u0;   t(3, 2) = 0.0;  t(3, 3) = u0;   t(3, 4) = 0.0;
  t(4, 1) = cccy;  t(4, 2) = 0.0;  t(4, 3) = cccy; t(4, 4) = ccc;

  x_t(1, 1) = 1.0;  x_t(1, 2) = 0.0; x_t(1, 3) = 0.0; x_t(1, 4) = 1.0;  x_t(1, 5) = 0.0;  x_t(1, 6) = 0.0;
  x_t(2, 1) = 0.0;  x_t(2, 2) = 1.0; x_t(2, 3) = 0.0; x_t(2, 4) = 0.0;  x_t(2, 5) = 1.0;  x_t(2, 6) = 0.0;
  x_t(3, 1) = 0.0;  x_t(3, 2) = 0.0; x_t(3, 3) = 1.0; x_t(3, 4) = 0.0;  x_t(3, 5) = 0.0;  x_t(3, 6) = 1.0;
  x_t(4, 1) = -u0;  x_t(4, 2) = 0.0; x_t(4, 3) = 0.0; x_t(4, 4) = u0;   x_t(4, 5) = 0.0;  x_t(4, 6) = 0.0;
  x_t(5, 1) = 0.0;  x_t(5, 2) = 0.0; x_t(5, 3) = 0.0; x_t(5, 4) = 0.0;  x_t(5, 5) = u0;   x_t(5, 6) = 0.0;
  x_t(6, 1) = cccx; x_t(6, 2) = 0.0; x_t(6, 3) = 0.0; x_t(6, 4) = cccx; x_t(6, 5) = cccy; x_t(6, 6) = ccc;
  return out;
}

ModeMatrices layer_mode_matrices(const Earth& earth, const WavenumberPair& bk, int i, bool with_factors) {
  ModeMatrices out;
  CMat<4>& t = out.y_modes;
  CVec<4>& cinv = out.y_factors;
  CMat<6>& x_t = out.x_modes;
  CVec<6>& x_cinv = out.x_factors;
  const cplx ikx(0.0, bk.kx);
  const cplx iky(0.0, bk.ky);

  // Conductivity sigma along x and z, sigma/lamda^2 along y.
  const Layer& layer = earth.layer(i);
  const double clam = layer.anisotropy;
  const double h = layer.thickness;

  const cplx ks = earth.layer_wavenumber_squared(i);
  const cplx u = std::sqrt(cplx(bk.kr2 - ks.real(), 0.0 - ks.imag()));
  const cplx ky2ks(bk.ky2 - ks.real(), 0.0 - ks.imag());
  const cplx v = std::sqrt(bk.kx2 + ky2ks / (clam * clam));

  const cplx ikyks = division::divide(iky, ks);
  const cplx ccc = division::reciprocal(ky2ks);
  const cplx cccu = u * ccc;
  const cplx cccyu = iky * cccu;
  const cplx cccyuu = cccyu * u;
  const cplx cccx = -ikx * ccc;
  const cplx cccxy = -iky * cccx;
  const cplx cccxyu = u * cccxy;
  out.gamma_u = u;
  out.gamma_v = v;
  out.kappa2 = ks;
  out.inv_ky2ks = ccc;

  t(1, 1) = 1.0;    t(1, 2) = -cccyu; t(1, 3) = 1.0;    t(1, 4) = cccyu;
  t(2, 1) = 0.0;    t(2, 2) = 1.0;    t(2, 3) = 0.0;    t(2, 4) = 1.0;
  t(3, 1) = -v;     t(3, 2) = cccyuu; t(3, 3) = v;      t(3, 4) = cccyuu;
  t(4, 1) = ikyks;  t(4, 2) = cccu;   t(4, 3) = ikyks;  t(4, 4) = -cccu;

  x_t(1, 1) = 1.0;     x_t(1, 2) = 0.0;   x_t(1, 3) = 0.0;    x_t(1, 4) = 1.0;    x_t(1, 5) = 0.0;   x_t(1, 6) = 0.0;
  x_t(2, 1) = cccxy;   x_t(2, 2) = 1.0;   x_t(2, 3) = -cccyu; x_t(2, 4) = cccxy;  x_t(2, 5) = 1.0;   x_t(2, 6) = cccyu;
  x_t(3, 1) = 0.0;     x_t(3, 2) = 0.0;   x_t(3, 3) = 1.0;    x_t(3, 4) = 0.0;    x_t(3, 5) = 0.0;   x_t(3, 6) = 1.0;
  x_t(4, 1) = -u;      x_t(4, 2) = 0.0;   x_t(4, 3) = 0.0;    x_t(4, 4) = u;      x_t(4, 5) = 0.0;   x_t(4, 6) = 0.0;
  x_t(5, 1) = -cccxyu; x_t(5, 2) = -v;    x_t(5, 3) = cccyuu; x_t(5, 4) = cccxyu; x_t(5, 5) = v;     x_t(5, 6) = cccyuu;
  x_t(6, 1) = cccx;    x_t(6, 2) = ikyks; x_t(6, 3) = cccu;   x_t(6, 4) = cccx;   x_t(6, 5) = ikyks; x_t(6, 6) = -cccu;

  if (with_factors) {
    // A decaying mode exp(-gamma z) of column c is carried from the bottom of
    // the layer to its top by exp(+gamma h), its growing partner by exp(-gamma h).
    const cplx ev = clamped_exp(v * h);
    const cplx emv = division::reciprocal(ev);
    const cplx eu = clamped_exp(u * h);
    const cplx emu = division::reciprocal(eu);
    cinv(1) = ev;  cinv(2) = eu;  cinv(3) = emv;  cinv(4) = emu;
    x_cinv(1) = eu;  x_cinv(2) = ev;  x_cinv(3) = eu;  x_cinv(4) = emu;  x_cinv(5) = emv;  x_cinv(6) = emu;
  }
  return out;
}

}  // namespace csamt
