// A J0/J1 filter applied at one offset to kernels sampled on the global grid
// k_j = exp(j delta): the filter's abscissae b_i / r fall at grid positions
// m + i + s (m integer, 0 <= s < 1) and the kernel there is the Lagrange
// interpolant of the grid values, so the transform is a dot product of the grid
// values with effective weights W_n = sum_q w_(n-q) L_q(s).
#pragma once

#include <vector>

#include "hankel/filter_tables.hpp"

namespace csamt::hankel {

struct OffsetWeights {
  long first;               // grid index of the first effective weight
  double inv_r;             // 1/r
  std::vector<double> j0;   // effective weights of order 0 (for K = k f)
  std::vector<double> j1;   // effective weights of order 1
};

// The effective weights of table t at offset r > 0.
OffsetWeights offset_weights(const FilterTable& t, double r);

// The same weights written to j0[0 .. len) and j1[0 .. len), len =
// weights_length(t), without allocating; returns the grid index of the first.
long effective_weights(const FilterTable& t, double r, double* j0, double* j1);

// Grid index range [first, first + count) that offset_weights(t, r) reads.
long first_grid_index(const FilterTable& t, double r);
int weights_length(const FilterTable& t);

}  // namespace csamt::hankel
