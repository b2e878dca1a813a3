// Digital filters for Hankel transforms, read from a global logarithmic
// wavenumber grid.  A filter of order n:
//
//   int_0^inf K(k) J_n(k r) dk  ~  (1/r) sum_i w_i K(b_i / r),   b_i = exp(x0 + i delta),
//
// with K(b_i / r) the 12-point Lagrange interpolant, in ln k, of the kernel's
// values on the grid k_j = exp(j delta), delta = ln(10)/32.  The weights are
// designed with that interpolation built in, so a filter is only valid with
// it (see grid_filter.hpp).
//
// The J0/J1 filters of the isotropic path are a FilterPair (one design, one
// x0 and n for both orders).  Design, transform pairs and accuracy:
// tools/hankel_filter/README.md.  Filter a is the one the fields use; filter b,
// an independent fit half a grid step apart and longer, serves the error
// estimate.  The order-n filters of the anisotropic path are DigitalFilters
// too (transform/order_filters.hpp).
#pragma once

namespace csamt::transform {

inline constexpr int grid_per_decade = 32;
inline constexpr double grid_step = 2.302585092994045684 / grid_per_decade;  // delta = ln(10)/32
inline constexpr int lagrange_taps = 12;                                      // q = -5 .. 6

// A filter of one order.
struct DigitalFilter {
  double x0;        // ln b_0
  int n;            // number of weights
  const double* w;  // weights w_0 .. w_(n-1)
};

// The filters of orders 0 and 1 of one design: j0.x0 == j1.x0, j0.n == j1.n.
struct FilterPair {
  DigitalFilter j0;
  DigitalFilter j1;
};

const FilterPair& filter_a();
const FilterPair& filter_b();

}  // namespace csamt::transform
