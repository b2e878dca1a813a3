#include "accurate/core_adapter.hpp"

#include <cmath>

#include "earth/coefficients.hpp"
#include "earth/propagator.hpp"
#include "synthesis/kernels.hpp"

namespace csamt::accurate {

Spectrum CoreSampler::operator()(double kx, double ky) const {
  Blockk& bk = rec.blockk;
  bk.kx = kx;
  bk.ky = ky;
  bk.kx2 = kx * kx;
  bk.ky2 = ky * ky;
  bk.kr2 = bk.kx2 + bk.ky2;
  bk.kr = std::sqrt(bk.kr2);
  const cplx u0 = air_vertical_wavenumber(bk.kr2, rec.k0s[0]);
  Coefficients c;
  coeffi(rec, c);
  Kernels k;
  evaluate_kernels(c, kx, ky, u0, rec.k0s[0], k);
  return {k.x_kex, k.x_key, k.x_khx, k.x_khy, k.x_khz, k.y_kex, k.y_key, k.y_khx, k.y_khy, k.y_khz};
}

EarthFacts earth_facts(const Records& rec) {
  EarthFacts e;
  e.freq = rec.freq;
  e.k0 = std::sqrt(rec.k0s[0].real());
  e.alpha0 = cplx(0.0, -2.0 * pi * epsiln * rec.freq);
  const double s = rec.model.sigmat(1);
  const double l = rec.model.lamda(1);
  e.sigma_x = s;
  e.sigma_z = s;
  e.sigma_y = s / (l * l);
  e.top_thickness = rec.model.mcap > 1 ? rec.model.thickness(1) : 0.0;
  return e;
}

PlaneResult integrate_layered(Records& rec, double x, double y) {
  return integrate_plane(CoreSampler{rec}, earth_facts(rec), x, y);
}

}  // namespace csamt::accurate
