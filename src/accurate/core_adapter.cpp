/*
 * Evaluates the kernels from the layered earth at each requested wavenumber pair, while the
 * constants for the static part and branch window are read once per integral.
 */
#include "accurate/core_adapter.hpp"

#include <cmath>

#include "synthesis/kernels.hpp"

namespace csamt::accurate {

Spectrum CoreSampler::operator()(double kx, double ky) const {
  const Kernels k = spectral_kernels(earth, kx, ky, messages);
  // Position matters: integrate_plane scales errors by blocks of five per dipole, the electric
  // pair first.
  return {k.x_kex, k.x_key, k.x_khx, k.x_khy, k.x_khz, k.y_kex, k.y_key, k.y_khx, k.y_khy, k.y_khz};
}

EarthFacts earth_facts(const Earth& earth) {
  EarthFacts e;
  e.freq = earth.frequency();
  e.k0 = earth.k0().real();
  e.alpha0 = earth.air_term();
  const Layer& top = earth.layer(0);
  e.sigma_x = top.sigma;
  e.sigma_z = top.sigma;
  // The ratio enters squared: an anisotropy of 2 leaves sigma_y at a quarter of sigma_x.
  e.sigma_y = top.sigma / (top.anisotropy * top.anisotropy);
  // A single layer has no lower boundary, so 0 is passed instead of its thickness.
  e.top_thickness = earth.layer_count() > 1 ? top.thickness : 0.0;
  return e;
}

PlaneResult integrate_layered(const Earth& earth, double x, double y, std::ostream* messages) {
  return integrate_plane(CoreSampler{earth, messages}, earth_facts(earth), x, y);
}

}  // namespace csamt::accurate
