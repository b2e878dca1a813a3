#include "accurate/branch_window.hpp"

#include <algorithm>

namespace csamt::accurate {

namespace {

constexpr std::size_t radial_gauss = 8;

// Gauss-Legendre nodes and weights of order 8 on [-1, 1].
constexpr std::array<double, radial_gauss> gl_x = {-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                                   -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                                   0.7966664774136267,  0.9602898564975363};
constexpr std::array<double, radial_gauss> gl_w = {0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                                   0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                                   0.2223810344533745, 0.1012285362903763};

}  // namespace

std::vector<RadialNode> branch_radial_nodes(const BranchWindow& w, double rho, double density) {
  std::vector<RadialNode> out;
  // Geometric cuts from t_lo to 0.1, then uniform.  t_lo = 1e-6 keeps u0 ~ t k0
  // well above the mode matrices' pivot floor (1e-15 1/m) for k0 >= 1e-4 1/m;
  // at lower frequencies t_lo rises so that the smallest node's u0 stays above
  // 1e-12 1/m (there the surface-wave pole's share is far below the filters'
  // error).  Two cuts per decade where the window's phase is large (k0 rho > 1,
  // where the pole's share of the fields is largest: one per decade there costs
  // a factor of five in accuracy over a resistive cover at 10 kHz), one per
  // decade else.
  const int per_decade = w.k0 * rho > 1.0 ? 2 : 1;
  const double t_lo = std::max(1e-6, 1e-10 / w.k0);
  std::vector<double> cuts = {0.0};
  if (t_lo < 0.1) {
    const double decades = std::log10(0.1 / t_lo);
    const int n = std::max(1, static_cast<int>(std::ceil(decades * per_decade)));
    for (int p = 0; p <= n; ++p) cuts.push_back(t_lo * std::pow(10.0, decades * p / n));
  } else {
    cuts.push_back(0.1);
  }
  for (int side = 0; side < 2; ++side) {
    const double d = side == 0 ? w.k0 - w.lowest() : w.highest() - w.k0;
    const auto uniform = static_cast<int>(std::ceil(density * (d * rho / 4.0 + 2.0)));
    std::vector<double> all = cuts;
    for (int p = 1; p <= uniform; ++p) all.push_back(0.1 + 0.9 * p / uniform);
    for (std::size_t p = 0; p + 1 < all.size(); ++p) {
      const double lo = all[p];
      const double hi = all[p + 1];
      for (std::size_t g = 0; g < radial_gauss; ++g) {
        const double t = lo + 0.5 * (hi - lo) * (gl_x[g] + 1.0);
        const double dt = 0.5 * (hi - lo) * gl_w[g];
        const double kr = side == 0 ? w.k0 - d * t * t : w.k0 + d * t * t;
        const double wk = w(kr);
        if (wk == 0.0) continue;
        out.push_back({kr, dt * 2.0 * d * t * kr * wk});
      }
    }
  }
  return out;
}

std::size_t branch_directions(const BranchWindow& w, double rho, double density) {
  // Full-circle trapezoidal nodes: the phase's harmonics reach kr rho at the
  // window's outer edge plus a margin for the Bessel series' convergence, and
  // the kernels' own harmonics (low near k0) another 24.
  const double phase = w.highest() * rho;
  const auto full = static_cast<std::size_t>(std::ceil(density * (1.1 * phase + 8.0 * std::cbrt(phase + 1.0) + 24.0)));
  return std::max<std::size_t>(8, (full + 1) / 2);
}

}  // namespace csamt::accurate
