// Gauss-Kronrod rules on [-1, 1] (made by tools/hankel_filter/kronrod.py): the
// 2n + 1 point Kronrod rule, exact to degree 3n + 1, and the n-point Gauss
// rule embedded in it, exact to degree 2n - 1, on the same nodes.  The inner
// quadrature evaluates its integrand once per node for both.
#pragma once

#include <vector>

namespace csamt::transform {

struct KronrodRule {
  std::vector<double> nodes;           // ascending, 2n + 1
  std::vector<double> weights;         // the Kronrod rule's, sum to 2
  std::vector<double> gauss_weights;   // the embedded Gauss rule's, 0 at the added nodes
};

// n = 5, 7, 8 or 10 (G5-K11 .. G10-K21); std::invalid_argument otherwise.
const KronrodRule& gauss_kronrod(int n);

}  // namespace csamt::transform
