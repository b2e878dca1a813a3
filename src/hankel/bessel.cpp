#include "hankel/bessel.hpp"

#include <cmath>

namespace csamt::hankel {

namespace {

constexpr double pi = 3.141592653589793;

// sum_k (-1)^k (x/2)^(2k+n) / (k! (k+n)!) for n = 0, 1; the terms fall at once
// below x = 1 and the sum stops when they no longer change it.
BesselJ01 series(double x) {
  const double h = 0.5 * x;
  const double h2 = h * h;
  double t0 = 1.0, t1 = h;
  double s0 = t0, s1 = t1;
  for (int k = 1; k < 30; ++k) {
    t0 *= -h2 / (static_cast<double>(k) * k);
    t1 *= -h2 / (static_cast<double>(k) * (k + 1));
    const double n0 = s0 + t0, n1 = s1 + t1;
    if (n0 == s0 && n1 == s1) break;
    s0 = n0;
    s1 = n1;
  }
  return {s0, s1};
}

// Backward recurrence J_{k-1} = (2k/x) J_k - J_{k+1} from J_{N+1} = 0, J_N = 1
// with N - x >= 35 (J_N(x) / J_x(x) < 1e-14 there), normalised by
// J0 + 2 sum J_2k = 1.  The values grow by at most about e^42 for x < 25.
BesselJ01 miller(double x) {
  int n = static_cast<int>(x) + 36;
  if (n % 2 != 0) ++n;
  const double two_over_x = 2.0 / x;
  double jp = 0.0, j = 1.0;  // J_{k+1}, J_k at k = n
  double even_sum = 0.0;     // sum of J_k for even k >= 2
  double j1 = 0.0;
  for (int k = n; k >= 1; --k) {
    if (k % 2 == 0) even_sum += j;
    const double jm = static_cast<double>(k) * two_over_x * j - jp;
    jp = j;
    j = jm;
    if (k == 2) j1 = jm;  // J_1 is formed at the step from k = 2
  }
  const double norm = j + 2.0 * even_sum;
  return {j / norm, j1 / norm};
}

// J_n(x) = sqrt(2/(pi x)) (P cos chi - Q sin chi), chi = x - (n/2 + 1/4) pi, with
// P, Q the alternating asymptotic series in 1/(8x).
BesselJ01 asymptotic(double x) {
  double p[2], q[2];
  for (int n = 0; n < 2; ++n) {
    const double mu = 4.0 * n * n;
    double term = 1.0;
    double ps = 1.0, qs = 0.0;
    const double e = 1.0 / (8.0 * x);
    for (int k = 1; k < 40; ++k) {
      const double odd = 2.0 * k - 1.0;
      term *= (mu - odd * odd) * e / k;
      if (std::fabs(term) < 1e-17) break;
      // terms k = 1, 3, 5, ... go to Q with signs +, -, +; k = 2, 4, ... to P with -, +.
      if (k % 2 == 1)
        qs += ((k / 2) % 2 == 0 ? term : -term);
      else
        ps += ((k / 2) % 2 == 1 ? -term : term);
    }
    p[n] = ps;
    q[n] = qs;
  }
  const double amp = std::sqrt(2.0 / (pi * x));
  const double c = std::cos(x), s = std::sin(x);
  const double r = 0.7071067811865476;
  // cos(x - pi/4) = (c + s)/sqrt2, sin(x - pi/4) = (s - c)/sqrt2;
  // cos(x - 3pi/4) = (s - c)/sqrt2, sin(x - 3pi/4) = -(c + s)/sqrt2.
  const double c0 = r * (c + s), s0 = r * (s - c);
  const double c1 = r * (s - c), s1 = -r * (c + s);
  return {amp * (p[0] * c0 - q[0] * s0), amp * (p[1] * c1 - q[1] * s1)};
}

}  // namespace

BesselJ01 bessel_j01(double x) {
  if (x < 1.0) return series(x);
  if (x < 25.0) return miller(x);
  return asymptotic(x);
}

}  // namespace csamt::hankel
