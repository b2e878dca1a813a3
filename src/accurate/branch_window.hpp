// The air's branch point: a smooth radial window around kr = k0 and the polar
// quadrature of the part of the plane integral it holds.
//
// The air's vertical wavenumber u0 = sqrt(kr^2 - k0^2) has a square-root branch
// point on the circle kr = k0, and every kernel inherits it; a filter sum,
// which assumes a kernel smooth in log kr, cannot integrate across it.  The
// kernel is split as w F + (1 - w) F with w(kr) = 1 near k0 and 0 beyond a
// factor e^2.75 = 16 on either side, C-infinity in between.  The outer part (1 - w) F
// vanishes near the branch point and goes to the filters.  The inner part has
// compact support and is integrated in polar wavenumbers (kr, theta):
//   - radially on each side of k0 with kr = k0 -+ d t^2, which makes u0 ~ t
//     smooth; the t range is cut geometrically towards 0
//     because the TM mode's surface-wave pole lies at u0 ~ omega eps0 |u| /
//     sigma, much closer to the branch point than the window is wide;
//   - in azimuth by the trapezoidal rule, spectrally accurate for the periodic
//     integrand, with enough directions for the phase kr rho cos(theta - phi)
//     (up to 16 k0 rho radians) and the kernels' own low harmonics; the joint
//     parity F(-k) = +-F(k) halves the directions.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

#include "accurate/spectrum.hpp"

namespace csamt::accurate {

struct BranchWindow {
  // w = 1 for |ln(kr/k0)| <= inner, 0 beyond outer, C-infinity in between.  The
  // transition must be wide enough in ln kr for the filters (ten samples per
  // decade) to integrate (1 - w) F to their own accuracy.
  static constexpr double inner = 0.25;
  static constexpr double outer = 4.0;
  double k0 = 0.0;

  double operator()(double kr) const {
    const double l = std::fabs(std::log(kr / k0));
    if (l >= outer) return 0.0;
    if (l <= inner) return 1.0;
    const double t = (outer - l) / (outer - inner);  // 1 at the flat edge, 0 at the window's edge
    // Within 1/600 of either end the step is 0 or 1 to rounding; stopping
    // there keeps exp(-1/t) out of the subnormal range.
    if (t < 1.0 / 600.0) return 0.0;
    if (t > 1.0 - 1.0 / 600.0) return 1.0;
    const double a = std::exp(-1.0 / t);
    const double b = std::exp(-1.0 / (1.0 - t));
    return a / (a + b);
  }
  double lowest() const { return k0 * std::exp(-outer); }
  double highest() const { return k0 * std::exp(outer); }
  bool inside(double kr) const { return kr > lowest() && kr < highest(); }
};

// Radial nodes of the window: on each side of k0, kr = k0 -+ d t^2 for t in
// [0, 1]; Gauss-Legendre panels geometric in t up to 0.1 (towards the
// surface-wave pole) and uniform beyond, as many as the phase kr rho needs.
struct RadialNode {
  double kr;      // wavenumber
  double weight;  // dkr weight times kr (the polar Jacobian) times w(kr)
};

std::vector<RadialNode> branch_radial_nodes(const BranchWindow& w, double rho, double density = 1.0);

// Number of directions over the half circle for a receiver at distance rho.
// `density` below 1 gives the coarser rule of the error estimate.
std::size_t branch_directions(const BranchWindow& w, double rho, double density = 1.0);

// Polar integral of the windowed kernel at (x, y):
//   (1/4 pi^2) int int w(kr) F(k) exp(i k . r) kr dkr dtheta
// `sample(kx, ky) -> Spectrum`; `parity_even[c]` true where F_c(-k) = F_c(k).
template <class P>
Spectrum branch_inner(const P& prepared, const BranchWindow& w, double x, double y, long& evaluations,
                      double density = 1.0) {
  constexpr double pi_v = 3.141592653589793;
  const double rho = std::hypot(x, y);
  const double phi = std::atan2(y, x);
  const std::vector<RadialNode> nodes = branch_radial_nodes(w, rho, density);
  const std::size_t m = branch_directions(w, rho, density);
  const double dtheta = pi_v / static_cast<double>(m);
  Spectrum acc{};
  for (std::size_t a = 0; a < m; ++a) {
    const double theta = (static_cast<double>(a) + 0.5) * dtheta;
    const double ct = std::cos(theta);
    const double st = std::sin(theta);
    const double proj = rho * std::cos(theta - phi);
    for (const RadialNode& n : nodes) {
      const Spectrum f = prepared(n.kr * ct, n.kr * st);
      const double psi = n.kr * proj;
      const double cs = std::cos(psi);
      const double sn = std::sin(psi);
      for (std::size_t c = 0; c < 10; ++c) {
        // F(theta) e^{i psi} + F(theta + pi) e^{-i psi}: 2 cos psi F for even
        // kernels, 2 i sin psi F for odd ones.
        const bool even = odd_in_kx[c] == odd_in_ky[c];
        acc[c] += (n.weight * (even ? cs : sn)) * f[c];
      }
    }
  }
  evaluations += static_cast<long>(m * nodes.size());
  const double scale = 2.0 * dtheta / (4.0 * pi_v * pi_v);
  for (std::size_t c = 0; c < 10; ++c) {
    acc[c] *= scale;
    if (odd_in_kx[c] != odd_in_ky[c]) acc[c] *= cplx(0.0, 1.0);
  }
  return acc;
}

}  // namespace csamt::accurate
