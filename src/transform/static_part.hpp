// The static (galvanic) field of the top layer and its images: the part of
// the electric kernels that grows like k at large wavenumbers, taken out of
// the kernels before they are transformed and added back in space.
//
// Model.  A unit current injected at the surface of the top layer (the
// cover: conductivities sx, sy, sz in S/m, thickness h1 in m) over a layer
// that reflects its static field by the constant r <= 0.  In the plane-wave
// form the surface potential is
//   V^(kx, ky) = (1 - E) / (1 - r E) / (sqrt(sz) kappa),
//   kappa = sqrt(sx kx^2 + sy ky^2),  E = exp(-d kappa / sqrt(sz)),  d = 2 h1,
// and in space, expanding 1/(1 - r E) = sum r^n E^n, the images
//   V(x, y) = sum_n w_n V_h(x, y, n d),  w_0 = 1,  w_n = (r - 1) r^(n-1),
//   V_h(x, y, z) = 1 / (2 pi sqrt(sx sy sz) sqrt(x^2/sx + y^2/sy + z^2/sz)),
// the potential of a point current in the cover's whole space at depth z.
// The weights add to zero, so V^ tends to d / ((1 - r) sz) below 1/d and the
// subtracted kernels k_a k_b V^ vanish like k^2 there: the kernels at small k,
// which the deeper layers set, keep their own angular dependence; at k d >> 1
// V^ is the cover's half-space potential 1/(sqrt(sz) kappa).
//
// The reflection r = min(0, (a1 - a2) / (a1 + a2)) of the two top layers'
// galvanic admittances a = (sz^2 sx sy)^(1/4) (the geometric mean of
// sqrt(sz sx) and sqrt(sz sy), the admittances along x and y): the static TM
// reflection of an isotropic pair, and for an anisotropic cover the constant
// that follows its images over a better conductor (the kernels keep the
// azimuthal difference).  With r = 0 (the layer below conducts no better) the
// model is the half-space less one image; a half-space earth has d = 0 and
// the single image n = 0.
//
// Under a cover far more resistive than the layer below (r -> -1) the images
// alternate and decay only as the receiver's distance allows: a 1e6 contrast
// has 1 + r = 2e-6, so the series holds some 1e6 terms of like size.  It is
// summed to n = 48 + 4 rho/d (rho the receiver's distance in the cover's
// stretched frame, rho^2 = sz (x^2/sx + y^2/sy)), where the image terms have
// become smooth in n, or until a term falls below 1e-18 of the first, and the
// last 13 partial sums are averaged pairwise twelve times (the Euler
// transform of the alternating tail).  Against the quadrature of V^
// (tests/transform/static_part_test.cpp) the sum is within 1e-12 of the first
// image for r from 0 to -1 + 2e-6 and rho from 0.3 d to 300 d; stopping at
// 16 + 4 rho/d instead left 1e-9 of it at rho <= d for every r < 0.  static_image_sum is that sum over whatever one image contributes
// (the polar path: d^2 V_h / dx_a dx_b in space; the Hankel path: the closed
// transforms of its TM kernel's share (k / sigma) E^n).
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <span>

#include "csamt1d/csamt1d.hpp"

namespace csamt::transform {

// The cover's conductivities (S/m), the depth d = 2 h1 of its first image (m;
// 0 for a half-space: no image) and the reflection r of its static field.
struct StaticCover {
  double sx, sy, sz, d, r;
};

// The galvanic admittance (sz^2 sx sy)^(1/4) of a layer (S/m), sx = sz =
// sigma, sy = sigma / anisotropy^2.
double galvanic_admittance(const csamt1d::Layer& layer);

// The cover of an earth given top layer first (at least one layer).
StaticCover static_cover(std::span<const csamt1d::Layer> layers);

// rho = sqrt(sz (x^2/sx + y^2/sy)), the distance in the cover's stretched
// frame (m), which sets the image count.
double stretched_distance(const StaticCover& c, double x, double y);

// V^(kx, ky) (ohm m^2 = m / (S/m) / m^2: the potential per A of a plane wave).
double static_kernel(const StaticCover& c, double kx, double ky);

// V^ less its first image 1/(sqrt(sz) kappa), formed without cancellation:
// -(1 - r) E / (1 - r E) / (sqrt(sz) kappa), zero where E < e^-50 and for a
// half-space.
double static_kernel_images(const StaticCover& c, double kx, double ky);

// sum_n w_n image(n d) for image(z) returning std::array<double, N> (the
// contribution of the image at depth z >= 0 with unit weight), by the count
// rule and the Euler closure above; rho = stretched_distance of the receiver.
//
// `moduli`, when not null, receives sum_n |w_n| max_k |image(n d)[k]| over the
// images summed: the size the sum cancels down from (a sum far below it has
// lost digits in proportion).
template <std::size_t N, class Image>
std::array<double, N> static_image_sum(const StaticCover& c, double rho, Image&& image, double* moduli = nullptr) {
  const auto largest = [](const std::array<double, N>& v) {
    double m = 0.0;
    for (double x : v) m = std::max(m, std::fabs(x));
    return m;
  };
  std::array<double, N> sum = image(0.0);
  double size_sum = largest(sum);
  const auto done = [&](const std::array<double, N>& result) {
    if (moduli != nullptr) *moduli = size_sum;
    return result;
  };
  if (c.d == 0.0) return done(sum);
  if (c.r == 0.0) {
    const std::array<double, N> v = image(c.d);
    for (std::size_t k = 0; k < N; ++k) sum[k] += -1.0 * v[k];
    size_sum += largest(v);
    return done(sum);
  }
  constexpr int levels = 12;
  const long last = 48 + static_cast<long>(std::min(4.0 * rho / c.d, 1e6));
  std::array<std::array<double, N>, levels + 1> partial{};
  const double first = largest(sum);
  double w = c.r - 1.0;
  long n = 1;
  for (;; ++n) {
    const std::array<double, N> v = image(static_cast<double>(n) * c.d);
    for (std::size_t k = 0; k < N; ++k) sum[k] += w * v[k];
    partial[static_cast<std::size_t>(n % (levels + 1))] = sum;
    const double size = std::fabs(w) * largest(v);
    size_sum += size;
    if (n >= last || size < 1e-18 * first) break;
    w *= c.r;
  }
  if (n >= levels) {
    // Oldest to newest, then pairwise means down to one value.
    std::array<std::array<double, N>, levels + 1> s{};
    for (int j = 0; j <= levels; ++j)
      s[static_cast<std::size_t>(j)] = partial[static_cast<std::size_t>((n - levels + j) % (levels + 1))];
    for (int level = levels; level > 0; --level)
      for (std::size_t j = 0; j < static_cast<std::size_t>(level); ++j)
        for (std::size_t k = 0; k < N; ++k) s[j][k] = 0.5 * (s[j][k] + s[j + 1][k]);
    sum = s[0];
  }
  return done(sum);
}

}  // namespace csamt::transform
