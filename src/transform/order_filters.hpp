// Digital filters for Hankel transforms of order n = 0 .. order_filter_max_order(),
// read from the global logarithmic wavenumber grid of the isotropic Hankel path:
//
//   int_0^inf K(k) J_n(k r) dk  ~  (1/r) sum_i w_i K(b_i / r),   b_i = exp(x0 + i delta),
//
// K(b_i / r) being the 12-point Lagrange interpolant in ln k of the values on
// k_j = exp(j ln(10)/32) (transform::offset_weights forms the effective weights).
// Designed from the frequency response: the weights are samples of J_n(e^t) e^t
// low-passed in t = ln b by a Gaussian-edged band (the Mellin transform of J_n
// times the taper), divided by the grid interpolation's mean response; orders
// 0 .. 320.  Design, validation on closed-form pairs (up to 1.1e-7 for n <= 13,
// 2e-7 .. 5e-7 above, through the interpolation; 3e-12 without it):
// tools/polar/README.md.  Filter a serves the
// fields, filter b (half a grid step apart, narrower band, longer) the error
// estimate.
#pragma once

#include "transform/filter_tables.hpp"

namespace csamt::transform {

// All orders of one family share x0 and n.
using OrderFilter = DigitalFilter;

int order_filter_max_order();
OrderFilter order_filter_a(int order);
OrderFilter order_filter_b(int order);

}  // namespace csamt::transform
