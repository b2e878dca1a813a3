// Digital filters for the Hankel transforms of order 0 and 1, read from a
// global logarithmic wavenumber grid.
//
//   int_0^inf K(k) J_n(k r) dk  ~  (1/r) sum_i w_i K(b_i / r),   b_i = exp(x0 + i delta),
//
// with K(b_i / r) the 12-point Lagrange interpolant, in ln k, of the kernel's
// values on the grid k_j = exp(j delta), delta = ln(10)/32.  The weights were
// fitted by least squares with that interpolation built in, so the tables are
// only valid with it (see grid_filter.hpp).  Design, transform pairs and
// accuracy: tools/hankel_filter/README.md.  Filter a is the one the fields use;
// filter b, an independent fit half a grid step apart and longer, serves the
// error estimate.
#pragma once

namespace csamt::transform {

inline constexpr int grid_per_decade = 32;
inline constexpr double grid_step = 2.302585092994045684 / grid_per_decade;  // delta = ln(10)/32
inline constexpr int lagrange_taps = 12;                                      // q = -5 .. 6

struct FilterTable {
  double x0;          // ln b_0
  int n;              // number of weights per order
  const double* j0;   // weights of order 0
  const double* j1;   // weights of order 1
};

const FilterTable& filter_a();
const FilterTable& filter_b();

}  // namespace csamt::transform
