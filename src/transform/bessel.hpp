// Bessel functions of the first kind of a real, non-negative argument: J0 and
// J1 for the quadrature near the air's branch point, and J_0 .. J_N at one
// argument for the order-n transforms of the polar path.
#pragma once

#include <span>

namespace csamt::transform {

struct BesselJ01 {
  double j0, j1;
};

// J0(x) and J1(x) for 0 <= x < 1e8: power series for x < 1 (1 and x/2 below
// 1e-8, where the next terms round away), polynomials of
// degree 12 on the unit intervals from 1 to 25 (bessel_tables.hpp; absolute
// error below 2e-16), the Hankel asymptotic expansion from 25 on (terms left
// out below 2e-17) with its cosine and sine reduced by Cody and Waite's method
// up to x = 8e5.  Against mpmath the absolute error is below 1e-15 over the
// whole range (the argument's own rounding, 1e-16 x, aside).  Raises no
// floating-point exception in that range.
BesselJ01 bessel_j01(double x);

// J_0(x) .. J_N(x) into j[0..N], N = j.size() - 1 (j not empty), for
// 0 <= x < 1e8, by the three-term recurrence
// J_{n-1} + J_{n+1} = (2n/x) J_n in the direction in which it is stable:
//  - every order below x (N < x): upwards from bessel_j01's J0 and J1
//    (J_n and Y_n both oscillate there; rounding errors are neither damped
//    nor amplified);
//  - otherwise Miller's algorithm: downwards from an order M above N and x
//    (J_{M+1} = 0, J_M = 1), where J_n is the recurrence's minimal solution,
//    scaled to bessel_j01's J0 and J1 (least squares over the two), so that
//    both branches share the same low orders and J_n(x) takes no step where
//    the branch changes with x.  M is the least order at which
//    eta(M) >= eta(N) + 21, eta(m) = m (acosh(m/x) - sqrt(1 - x^2/m^2))
//    (Debye's exponent, J_m/Y_m ~ -exp(-2 eta(m))/2): the part of Y_n the
//    start leaves in J_n is below exp(-42) ~ 6e-19 of it.
// Orders whose leading term (x/2)^n / n! (a bound on |J_n(x)| for real x)
// lies below 1e-200 are set to zero, so no value below the normal range is
// formed or returned and no floating-point exception is raised.  Against
// mpmath (tests/transform/bessel_orders_reference.txt, x = 1e-3 .. 1e5,
// n = 0 .. 320) the error is below 1e-14 of max(|J_n(x)|, its modulus
// sqrt(J_n^2 + Y_n^2) where n < x), so also near the zeros of J_n; x = 0
// gives J_0 = 1 and zero for n > 0.
void bessel_jn_orders(double x, std::span<double> j);

}  // namespace csamt::transform
