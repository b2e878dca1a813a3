// Bessel functions J0 and J1 of a real, non-negative argument, for the
// quadrature near the air's branch point.
#pragma once

namespace csamt::hankel {

struct BesselJ01 {
  double j0, j1;
};

// J0(x) and J1(x) for 0 <= x < 1e8: power series for x < 1 and Miller's
// backward recurrence normalised by J0 + 2 (J2 + J4 + ...) = 1 for 1 <= x < 12
// (absolute error about 1e-15), the Hankel asymptotic expansion from 12 on
// (error below 4e-11 at x = 12, below 1e-15 from x = 18).  Enough for the
// quadrature near the branch point, whose share of the fields is small.
// Raises no floating-point exception in that range.
BesselJ01 bessel_j01(double x);

}  // namespace csamt::hankel
