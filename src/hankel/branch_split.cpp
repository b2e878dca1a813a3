/*
 * Splits an integral over k near k0 smoothly in two: outer_factor damps the integrand around k0,
 * and inner_nodes gives quadrature nodes whose weights already contain the complementary window.
 * The two factors sum to 1, so both parts must use the same k0 and window constants.
 */
#include "hankel/branch_split.hpp"

#include <cmath>

#include "hankel/gauss_legendre.hpp"

namespace csamt::hankel {

namespace {

double window(double k, double k0) {
  const double x = std::log(k / k0);
  if (std::fabs(x) >= window_reach) return 0.0;
  return 0.5 * (std::erf((x + window_half_width) / window_edge) - std::erf((x - window_half_width) / window_edge));
}

// u panel boundaries: 0, 1e-9 5^j, ..., up to `top`.
std::vector<double> graded(double top) {
  // For top = 1 the last power is 1e-9 5^12 = 0.244, giving 14 panels.
  std::vector<double> b{0.0};
  for (double u = 1e-9; u < top; u *= 5.0) b.push_back(u);
  b.push_back(top);
  return b;
}

void add_panels(std::vector<InnerNode>& out, const GaussRule& g, const std::vector<double>& bounds, double k0,
                bool low) {
  for (std::size_t p = 0; p + 1 < bounds.size(); ++p) {
    const double a = bounds[p], b = bounds[p + 1];
    const double h = 0.5 * (b - a), c = 0.5 * (b + a);
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
      const double u = c + h * g.nodes[i];
      const double k = low ? k0 * (1.0 - u * u) : k0 * (1.0 + u * u);
      // u0 = sqrt(k^2 - k0^2) written in u, which avoids the cancellation of k - k0 close to k0.
      const cplx u0 = low ? cplx(0.0, -k0 * u * std::sqrt(2.0 - u * u)) : cplx(k0 * u * std::sqrt(2.0 + u * u), 0.0);
      // The Jacobian 2 k0 u vanishes at k0 like u0, so a 1/u0 kernel stays bounded.
      out.push_back({k, u0, h * g.weights[i] * 2.0 * k0 * u * window(k, k0)});
    }
  }
}

}  // namespace

double outer_factor(double k, double k0) {
  const double x = std::log(k / k0);
  if (std::fabs(x) >= window_reach) return 1.0;
  // Equals 1 - window; the erfc form keeps small values near k0 accurate.
  return 0.5 * (std::erfc((x + window_half_width) / window_edge) + std::erfc((window_half_width - x) / window_edge));
}

std::vector<InnerNode> inner_nodes(double k0, bool fine) {
  const GaussRule gu = gauss_legendre(fine ? 8 : 6);
  const GaussRule gk = gauss_legendre(fine ? 10 : 8);
  std::vector<InnerNode> out;
  // This top maps to k = k0 exp(-window_reach), the window's lower cut.
  add_panels(out, gu, graded(std::sqrt(1.0 - std::exp(-window_reach))), k0, true);
  add_panels(out, gu, graded(1.0), k0, false);
  const double ka = 2.0 * k0, kb = k0 * std::exp(window_reach);
  // One period of J(k r) at r = design_offset.
  const double width = 2.0 * 3.141592653589793 / design_offset;
  const int panels = static_cast<int>(std::ceil((kb - ka) / width));
  const double h = 0.5 * (kb - ka) / panels;
  for (int p = 0; p < panels; ++p) {
    const double c = ka + (2 * p + 1) * h;
    for (std::size_t i = 0; i < gk.nodes.size(); ++i) {
      const double k = c + h * gk.nodes[i];
      const cplx u0(std::sqrt((k - k0) * (k + k0)), 0.0);
      out.push_back({k, u0, h * gk.weights[i] * window(k, k0)});
    }
  }
  return out;
}

}  // namespace csamt::hankel
