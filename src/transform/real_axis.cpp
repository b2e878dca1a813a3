#include "transform/real_axis.hpp"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <utility>

#include "common/constants.hpp"
#include "transform/gauss_legendre.hpp"

namespace csamt::transform {

cplx air_u0(double k, double k0) {
  if (k >= k0) return cplx(std::sqrt((k - k0) * (k + k0)), 0.0);
  return cplx(0.0, -std::sqrt((k0 - k) * (k0 + k)));
}

RealAxisNodes real_axis_nodes(double k0, double r, const RealAxisRule& q) {
  const GaussRule g = gauss_legendre(q.points);
  RealAxisNodes out;
  std::vector<AxisNode>& nodes = out.nodes;
  // t cuts of the panels beside k0: 0, 10^(-9 + j/8), j = 0 .. 72 (ratio
  // 10^(1/8); at 10^(1/2) the TM pole under a 1e4 ohm m cover cost 1e-3 of
  // the fields at 50 km and 10 kHz, at 10^(1/8) 2.5e-10).
  const auto beside_k0 = [&](double width, bool below) {
    double lo = 0.0;
    for (int j = 0; j <= 72; ++j) {
      const double hi = std::pow(10.0, -9.0 + j / 8.0);
      const double h = 0.5 * (hi - lo), c = 0.5 * (hi + lo);
      for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const double t = c + h * g.nodes[i];
        const double d = width * t * t;
        const double w = h * g.weights[i] * 2.0 * width * t;
        if (below)
          nodes.push_back({k0 - d, cplx(0.0, -std::sqrt(d * (2.0 * k0 - d))), w});
        else
          nodes.push_back({k0 + d, cplx(std::sqrt(d * (2.0 * k0 + d)), 0.0), w});
      }
      lo = hi;
    }
  };
  const auto panel = [&](double a, double b) {
    if (b == k0) {
      beside_k0(k0 - a, true);
    } else if (a == k0) {
      beside_k0(b - k0, false);
    } else {
      const double h = 0.5 * (b - a), c = 0.5 * (b + a);
      for (std::size_t i = 0; i < g.nodes.size(); ++i) {
        const double k = c + h * g.nodes[i];
        nodes.push_back({k, air_u0(k, k0), h * g.weights[i]});
      }
    }
  };
  // Panel ends up to the tail: 8 per decade from 1e-8/r to 3/r, then equal
  // panels of at most half a period up to max(3/r, direct_end k0) (so that the
  // tail starts there and the result is continuous in r).
  const double k_lo = 1e-8 / r, k_mid = 3.0 / r;
  const double step = pi / r;
  const double k_direct = std::max(k_mid, q.direct_end * k0);
  const int decades = static_cast<int>(std::ceil(8.0 * std::log10(k_mid / k_lo)));
  const int direct = static_cast<int>(std::ceil((k_direct - k_mid) / step));
  std::vector<double> ends;
  ends.reserve(static_cast<std::size_t>(decades + direct + 1));
  for (int p = 0; p <= decades; ++p) ends.push_back(k_lo * std::pow(k_mid / k_lo, static_cast<double>(p) / decades));
  for (int p = 1; p <= direct; ++p) ends.push_back(k_mid + (k_direct - k_mid) * p / direct);
  if (k0 > ends.front() && k0 < ends.back()) {
    std::size_t m = 1;
    for (std::size_t i = 1; i + 1 < ends.size(); ++i)
      if (std::fabs(ends[i] - k0) < std::fabs(ends[m] - k0)) m = i;
    ends[m] = k0;
  }
  for (std::size_t i = 0; i + 1 < ends.size(); ++i) panel(ends[i], ends[i + 1]);
  double k = k_direct;
  for (int p = 0; p < q.tail_panels; ++p, k += step) {
    panel(k, k + step);
    if (p >= q.tail_panels - q.tail_sums) out.sum_ends.push_back(nodes.size());
  }
  return out;
}

namespace {

// a and b agree to rounding: their difference is not above 1e-15 of their size.
bool repeats(cplx a, cplx b) { return !(std::abs(b - a) > 1e-15 * (std::abs(a) + std::abs(b))); }

// The fewest partial sums after a repeat from which the table restarts.
constexpr std::size_t wynn_restart_sums = 8;

}  // namespace

cplx wynn_limit(const std::vector<cplx>& all) {
  // Two partial sums that repeat to rounding while later ones still move
  // (by more than 1e-12 of their size) are a term that adds nothing (panels
  // where the integrand is zero, or below the products' floor), not
  // convergence: the table starts after the last such repeat that at least
  // wynn_restart_sums sums follow.  Other repeats are convergence, and end
  // the table below (the last estimate formed, the last sum in column 2).
  const auto moves_after = [&](std::size_t i) {
    for (std::size_t j = i + 2; j < all.size(); ++j)
      if (std::abs(all[j] - all[i]) > 1e-12 * (std::abs(all[j]) + std::abs(all[i]))) return true;
    return false;
  };
  std::size_t first = 0;
  for (std::size_t i = 0; i + wynn_restart_sums < all.size(); ++i)
    if (repeats(all[i], all[i + 1]) && moves_after(i)) first = i + 1;
  const std::vector<cplx> s(all.begin() + static_cast<std::ptrdiff_t>(first), all.end());
  const std::size_t n = s.size();
  std::vector<cplx> prev(n + 1, cplx(0.0, 0.0)), cur(s.begin(), s.end());
  cplx best = s.back();
  for (std::size_t col = 2; col <= n; ++col) {
    std::vector<cplx> next(n - col + 1);
    for (std::size_t i = 0; i + col <= n; ++i) {
      const cplx d = cur[i + 1] - cur[i];
      const double size = std::abs(cur[i + 1]) + std::abs(cur[i]);
      if (repeats(cur[i], cur[i + 1]) || size > 1e150) return best;
      next[i] = prev[i + 1] + 1.0 / d;
    }
    if (col % 2 == 1) best = next[n - col];
    prev = std::move(cur);
    cur = std::move(next);
  }
  return best;
}

}  // namespace csamt::transform
