#include "accurate/static_halfspace.hpp"

#include <cmath>
#include <cstddef>

namespace csamt::accurate {

namespace {

// d2V/dx2, d2V/dxdy, d2V/dy2 of V = 1/(2 pi sqrt(sx sy sz) R), R^2 = x^2/sx +
// y^2/sy + hh, written as C/R^3 times ratios of order one so that no power of
// R leaves the range for any conductivities the model format allows.
std::array<double, 4> second_derivatives(double sx, double sy, double sz, double x, double y, double hh) {
  constexpr double two_pi = 6.283185307179586;
  const double r = std::sqrt(x * x / sx + y * y / sy + hh);
  const double c_r3 = ((1.0 / (two_pi * std::sqrt(sx * sy * sz))) / r) / (r * r);
  const double px = (x / sx) / r;  // (x/sx)/R
  const double py = (y / sy) / r;
  const double vxx = (c_r3 / sx) * (3.0 * px * (x / r) - 1.0);
  const double vxy = (3.0 * c_r3) * px * py;
  const double vyy = (c_r3 / sy) * (3.0 * py * (y / r) - 1.0);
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
