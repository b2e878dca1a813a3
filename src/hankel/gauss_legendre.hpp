// Gauss-Legendre rules on [-1, 1].
#pragma once

#include <vector>

namespace csamt::hankel {

struct GaussRule {
  std::vector<double> nodes;    // ascending
  std::vector<double> weights;  // sum to 2
};

// The n-point rule (1 <= n <= 64), nodes by Newton's method on P_n to full
// precision.  Exact for polynomials of degree 2n - 1.
GaussRule gauss_legendre(int n);

}  // namespace csamt::hankel
