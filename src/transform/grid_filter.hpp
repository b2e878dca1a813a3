// A digital filter applied at one offset to kernels sampled on the global
// grid k_j = exp(j delta): the filter's abscissae b_i / r fall at grid
// positions m + i + s (m integer, 0 <= s < 1) and the kernel there is the
// Lagrange interpolant of the grid values, so the transform is a dot product
// of the grid values with effective weights W_n = sum_q w_(n-q) L_q(s).
#pragma once

#include <cstddef>
#include <vector>

#include "transform/filter_tables.hpp"

namespace csamt::transform {

struct OffsetWeights {
  long first;              // grid index of the first effective weight
  double inv_r;            // 1/r
  std::vector<double> w;   // effective weights (for K = k f at order 0, K = f at order n >= 1)
};

// The effective weights of filter f at offset r > 0.
OffsetWeights offset_weights(const DigitalFilter& f, double r);

// The weights of both orders of filter_a() and filter_b() (std::invalid_argument
// for other pairs), interpolated (cubic Lagrange in s) between tables of them at
// the fixed lags s = j / lag_steps, made once per process: 4 instead of 12
// multiply-adds per weight.  The weights are polynomials of degree 11 in s;
// the interpolation errs by below 4e-11 absolute (1e-10 of the largest weight;
// the filters themselves err by 2e-8 to 2.4e-7 on their validation pairs,
// tools/hankel_filter/README.md, and the Hankel path's accuracy table prints
// the same errors to two digits with either weights).
inline constexpr int lag_steps = 256;

// An offset's view of the tables: W_n of order o (0 or 1) is
// sum_q l[q] rows[q][2 n + o], summed q = 0 .. 3 in that order.
struct LagView {
  long first;          // grid index of weight 0
  std::size_t len;     // weights_length of the table
  const double* rows[4];
  double l[4];
  double weight(std::size_t n, int o) const {
    const std::size_t i = 2 * n + static_cast<std::size_t>(o);
    return l[0] * rows[0][i] + l[1] * rows[1][i] + l[2] * rows[2][i] + l[3] * rows[3][i];
  }
};
LagView lag_view(const FilterPair& t, double r);

// Grid index range [first, first + weights_length(f)) that offset_weights(f, r) reads.
long first_grid_index(const DigitalFilter& f, double r);
int weights_length(const DigitalFilter& f);

}  // namespace csamt::transform
