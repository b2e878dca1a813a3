// Bessel functions J0 and J1 of a real, non-negative argument, for the
// quadrature near the air's branch point.
#pragma once

namespace csamt::hankel {

struct BesselJ01 {
  double j0, j1;
};

// J0(x) and J1(x) for 0 <= x < 1e8, absolute error below about 1e-15 times
// max(1, 1/sqrt(x)) scale: power series for x < 1, Miller's backward recurrence
// normalised by J0 + 2 (J2 + J4 + ...) = 1 for 1 <= x < 25, the Hankel asymptotic
// expansion (smallest term below e^-50) from 25 on.  Raises no floating-point
// exception in that range.
BesselJ01 bessel_j01(double x);

}  // namespace csamt::hankel
