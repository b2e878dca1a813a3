#include "accurate/static_halfspace.hpp"

#include <cmath>
#include <cstddef>

namespace csamt::accurate {

namespace {

// d2V/dx2, d2V/dxdy, d2V/dy2 of V = 1/(2 pi sqrt(sx sy sz) sqrt(x^2/sx + y^2/sy + hh)).
std::array<double, 4> second_derivatives(double sx, double sy, double sz, double x, double y, double hh) {
  constexpr double two_pi = 6.283185307179586;
  const double c = 1.0 / (two_pi * std::sqrt(sx * sy * sz));
  const double r2 = x * x / sx + y * y / sy + hh;
  const double r = std::sqrt(r2);
  const double r3 = r2 * r;
  const double r5 = r3 * r2;
  const double vxx = c * (3.0 * x * x / (sx * sx * r5) - 1.0 / (sx * r3));
  const double vxy = c * (3.0 * x * y / (sx * sy * r5));
  const double vyy = c * (3.0 * y * y / (sy * sy * r5) - 1.0 / (sy * r3));
  return {vxx, vxy, vxy, vyy};
}

}  // namespace

std::array<double, 4> StaticHalfSpace::kernels(double kx, double ky) const {
  const double q = sx * (kx * kx) + sy * (ky * ky);
  const double d = std::sqrt(sz * q);
  // 1 - exp(-2 h gamma), formed without cancellation for small h gamma.
  const double image = h > 0.0 ? -std::expm1(-2.0 * h * std::sqrt(q / sz)) : 1.0;
  const double f = image / d;
  const double xx = -(kx * kx) * f;
  const double xy = -(kx * ky) * f;
  const double yy = -(ky * ky) * f;
  return {xx, xy, xy, yy};
}

std::array<double, 4> StaticHalfSpace::fields(double x, double y) const {
  std::array<double, 4> v = second_derivatives(sx, sy, sz, x, y, 0.0);
  if (h > 0.0) {
    const std::array<double, 4> im = second_derivatives(sx, sy, sz, x, y, 4.0 * h * h / sz);
    for (std::size_t i = 0; i < 4; ++i) v[i] -= im[i];
  }
  return v;
}

}  // namespace csamt::accurate
