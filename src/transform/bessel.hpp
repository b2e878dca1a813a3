// Bessel functions J0 and J1 of a real, non-negative argument, for the
// quadrature near the air's branch point.
#pragma once

namespace csamt::transform {

struct BesselJ01 {
  double j0, j1;
};

// J0(x) and J1(x) for 0 <= x < 1e8: power series for x < 1, polynomials of
// degree 12 on the unit intervals from 1 to 25 (bessel_tables.hpp; absolute
// error below 2e-16), the Hankel asymptotic expansion from 25 on (terms left
// out below 2e-17) with its cosine and sine reduced by Cody and Waite's method
// up to x = 8e5.  Against mpmath the absolute error is below 1e-15 over the
// whole range (the argument's own rounding, 1e-16 x, aside).  Raises no
// floating-point exception in that range.
BesselJ01 bessel_j01(double x);

}  // namespace csamt::transform
