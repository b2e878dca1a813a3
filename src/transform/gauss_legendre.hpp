// Gauss-Legendre rules on [-1, 1]: n nodes integrate polynomials of degree
// 2n - 1 exactly; for a function analytic inside the Bernstein ellipse with
// foci +-1 and semi-axis sum rho the error falls as rho^(-2n).
#pragma once

#include <vector>

namespace csamt::transform {

struct GaussRule {
  std::vector<double> nodes;    // ascending, in (-1, 1)
  std::vector<double> weights;  // positive, summing to 2
};

// The n-point rule (1 <= n <= max_gauss_points), nodes and weights to a few
// units in the last place: Newton's iteration on P_n from Tricomi's
// asymptotic first guess, P_n and P_n' by the three-term recurrence.
inline constexpr int max_gauss_points = 64;
GaussRule gauss_legendre(int n);

}  // namespace csamt::transform
