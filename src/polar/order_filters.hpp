// Digital filters for Hankel transforms of order n = 0 .. order_filter_max_order(),
// read from the global logarithmic wavenumber grid of the isotropic Hankel path:
//
//   int_0^inf K(k) J_n(k r) dk  ~  (1/r) sum_i w_i K(b_i / r),   b_i = exp(x0 + i delta),
//
// K(b_i / r) being the 12-point Lagrange interpolant in ln k of the values on
// k_j = exp(j ln(10)/32) (hankel::offset_weights forms the effective weights).
// Fitted by least squares on closed-form pairs of each order; design, pairs and
// the validation error per order: tools/polar/README.md.  Filter a serves the
// fields, filter b (half a grid step apart, longer) the error estimate.
#pragma once

namespace csamt::polar {

struct OrderFilter {
  double x0;        // ln b_0
  int n;            // number of weights
  const double* w;  // weights
};

int order_filter_max_order();
OrderFilter order_filter_a(int order);
OrderFilter order_filter_b(int order);

}  // namespace csamt::polar
