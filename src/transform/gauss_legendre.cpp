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
  // P_n'(x) = n (x P_n - P_{n-1}) / (x^2 - 1), P_n and P_{n-1} by the three-term
  // recurrence; P_n(x) returned through p_n.
  const auto derivative = [n](double x, double& p_n) {
    double p0 = 1.0, p1 = x;
    for (int k = 2; k <= n; ++k) {
      const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
      p0 = p1;
      p1 = p2;
    }
    p_n = p1;
    return n * (x * p1 - p0) / (x * x - 1.0);
  };
  // The rule is symmetric: compute the non-negative half, mirror it.
  for (int i = 0; i < (n + 1) / 2; ++i) {
    // Root i (counted from +1 downwards) of P_n by Newton's iteration.
    double x = std::cos(pi * (i + 0.75) / (n + 0.5));
    double p_n = 0.0;
    for (int iter = 0; iter < 100; ++iter) {
      const double d = derivative(x, p_n);
      const double dx = p_n / d;
      x -= dx;
      if (std::fabs(dx) <= 1e-16) break;
    }
    // Derivative at the converged root for the weight.
    const double dp = derivative(x, p_n);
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
