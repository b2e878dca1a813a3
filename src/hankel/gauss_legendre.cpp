#include "hankel/gauss_legendre.hpp"

#include <cmath>
#include <stdexcept>

namespace csamt::hankel {

GaussRule gauss_legendre(int n) {
  if (n < 1 || n > 64) throw std::invalid_argument("gauss_legendre: the order must lie in 1..64");
  constexpr double pi = 3.141592653589793;
  GaussRule g;
  g.nodes.assign(static_cast<std::size_t>(n), 0.0);
  g.weights.assign(static_cast<std::size_t>(n), 0.0);
  for (int i = 0; i < (n + 1) / 2; ++i) {
    // Tricomi's estimate of the i-th largest root, then Newton on the
    // three-term recurrence of P_n.
    double x = std::cos(pi * (i + 0.75) / (n + 0.5));
    double dp = 1.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = x;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2.0 * k - 1.0) * x * p1 - (k - 1.0) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      if (n == 1) p0 = 1.0;
      // P_n = p1, P_{n-1} = p0; P_n' = n (x P_n - P_{n-1}) / (x^2 - 1).
      dp = n * (x * p1 - p0) / (x * x - 1.0);
      const double dx = p1 / dp;
      x -= dx;
      if (std::fabs(dx) < 1e-16) break;
    }
    const double w = 2.0 / ((1.0 - x * x) * dp * dp);
    g.nodes[static_cast<std::size_t>(n - 1 - i)] = x;
    g.nodes[static_cast<std::size_t>(i)] = -x;
    g.weights[static_cast<std::size_t>(n - 1 - i)] = w;
    g.weights[static_cast<std::size_t>(i)] = w;
  }
  if (n % 2 == 1) g.nodes[static_cast<std::size_t>(n / 2)] = 0.0;
  return g;
}

}  // namespace csamt::hankel
