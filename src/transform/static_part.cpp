/*
 * Reduces the top two layers to a cover with one reflection, then evaluates its potential in
 * wavenumbers, whole or without the first image. The kernels branch on exact zeros that
 * static_cover stores in d and r.
 */
#include "transform/static_part.hpp"

namespace csamt::transform {

double galvanic_admittance(const csamt1d::Layer& l) {
  const double sy = l.sigma / (l.anisotropy * l.anisotropy);
  // Equals sigma / sqrt(anisotropy): 0.01 S/m with anisotropy 4 gives 0.005.
  return std::sqrt(l.sigma * std::sqrt(l.sigma * sy));
}

StaticCover static_cover(std::span<const csamt1d::Layer> layers) {
  const csamt1d::Layer& l = layers.front();
  const bool layered = layers.size() > 1;
  const double d = layered ? 2.0 * l.thickness : 0.0;
  double r = 0.0;
  if (layered) {
    const double a1 = galvanic_admittance(l), a2 = galvanic_admittance(layers[1]);
    // The clamp keeps 1 - r E at 1 or above: for isotropic layers, 0.01 over 0.1 S/m gives -0.09 /
    // 0.11 = -0.82, the reverse gives 0.
    r = std::min(0.0, (a1 - a2) / (a1 + a2));
  }
  return {l.sigma, l.sigma / (l.anisotropy * l.anisotropy), l.sigma, d, r};
}

double stretched_distance(const StaticCover& c, double x, double y) {
  return std::sqrt(c.sz * (x * x / c.sx + y * y / c.sy));
}

double static_kernel(const StaticCover& c, double kx, double ky) {
  const double kappa = std::sqrt(c.sx * kx * kx + c.sy * ky * ky);
  const double rz = std::sqrt(c.sz);
  if (c.d == 0.0) return 1.0 / (rz * kappa);
  // 1 - exp(-a) without cancellation for small a.
  const double a = c.d * kappa / rz;
  const double one_less = -std::expm1(-a);
  if (c.r == 0.0) return one_less / (rz * kappa);
  const double e = a < 700.0 ? 1.0 - one_less : 0.0;  // exp(-a), zero rather than an underflow
  return one_less / (1.0 - c.r * e) / (rz * kappa);
}

double static_kernel_images(const StaticCover& c, double kx, double ky) {
  if (c.d == 0.0) return 0.0;
  const double kappa = std::sqrt(c.sx * kx * kx + c.sy * ky * ky);
  const double rz = std::sqrt(c.sz);
  const double a = c.d * kappa / rz;
  // At a = 50 E is about 2e-22, below the rounding of the first image.
  if (!(a < 50.0)) return 0.0;
  const double e = std::exp(-a);
  // This is (1 - E) / (1 - r E) - 1 over one denominator; subtracting the kernels instead would
  // lose digits once E is small.
  return -(1.0 - c.r) * e / (1.0 - c.r * e) / (rz * kappa);
}

}  // namespace csamt::transform
