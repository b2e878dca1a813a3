#include "transform/gauss_legendre.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "common/constants.hpp"

namespace csamt::transform {

GaussRule gauss_legendre(int n) {
  if (n < 1 || n > max_gauss_points) {
    throw std::invalid_argument("Gauss-Legendre rule of " + std::to_string(n) + " points: 1 to " +
                                std::to_string(max_gauss_points) + " are available");
  }
  const std::size_t un = static_cast<std::size_t>(n);
  GaussRule rule;
  rule.nodes.assign(un, 0.0);
  rule.weights.assign(un, 0.0);
  // The rule is symmetric: compute the non-negative half, mirror it.
  for (int i = 0; i < (n + 1) / 2; ++i) {
    // Root i (counted from +1 downwards) of P_n.
    double x = std::cos(pi * (i + 0.75) / (n + 0.5));
    double dp = 1.0;
    for (int iter = 0; iter < 100; ++iter) {
      double p0 = 1.0, p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      // P_n' = n (x P_n - P_{n-1}) / (x^2 - 1)
      dp = n * (x * p1 - p0) / (x * x - 1.0);
      const double dx = p1 / dp;
      x -= dx;
      if (std::fabs(dx) <= 1e-16) break;
    }
    // Derivative at the converged root for the weight.
    double p0 = 1.0, p1 = x;
    for (int k = 2; k <= n; ++k) {
      const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
      p0 = p1;
      p1 = p2;
    }
    dp = n * (x * p1 - p0) / (x * x - 1.0);
    const double w = 2.0 / ((1.0 - x * x) * dp * dp);
    const std::size_t hi = un - 1 - static_cast<std::size_t>(i);
    const std::size_t lo = static_cast<std::size_t>(i);
    rule.nodes[hi] = x;
    rule.weights[hi] = w;
    rule.nodes[lo] = -x;
    rule.weights[lo] = w;
  }
  if (n % 2 == 1) rule.nodes[un / 2] = 0.0;  // the middle root is exactly 0
  return rule;
}

}  // namespace csamt::transform
