#include "hankel/bessel.hpp"

#include <cmath>

namespace csamt::hankel {

namespace {

constexpr double pi = 3.141592653589793;

// 1/(k k) and 1/(k (k + 1)) for k = 1..29: the series' term ratios without a
// division per term.
struct SeriesRatios {
  double r0[30], r1[30];
};
constexpr SeriesRatios make_ratios() {
  SeriesRatios r{};
  for (int k = 1; k < 30; ++k) {
    r.r0[k] = 1.0 / (static_cast<double>(k) * k);
    r.r1[k] = 1.0 / (static_cast<double>(k) * (k + 1));
  }
  return r;
}
constexpr SeriesRatios ratios = make_ratios();

// sum_k (-1)^k (x/2)^(2k+n) / (k! (k+n)!) for n = 0, 1; the terms fall at once
// below x = 1 and the sum stops when they no longer change it.
BesselJ01 series(double x) {
  const double h = 0.5 * x;
  const double mh2 = -(h * h);
  double t0 = 1.0, t1 = h;
  double s0 = t0, s1 = t1;
  for (int k = 1; k < 30; ++k) {
    t0 *= mh2 * ratios.r0[k];
    t1 *= mh2 * ratios.r1[k];
    const double n0 = s0 + t0, n1 = s1 + t1;
    if (n0 == s0 && n1 == s1) break;
    s0 = n0;
    s1 = n1;
  }
  return {s0, s1};
}

// Backward recurrence J_{k-1} = (2k/x) J_k - J_{k+1} from J_{N+1} = 0, J_N = 1
// with N - x >= 30 (J_N(x) / J_x(x) < 1e-16 there for x < 12), normalised by
// J0 + 2 sum J_2k = 1.  The values grow by at most about e^60 for x < 12.
BesselJ01 miller(double x) {
  int n = static_cast<int>(x) + 30;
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
// P, Q the alternating asymptotic series in e = 1/(8x): the k-th term is
// a_k e^k, a_k = prod_{j=1..k} (4 n^2 - (2j - 1)^2) / k!, even k to P and odd k
// to Q with alternating signs.  24 terms: from x = 12 on they fall up to the
// smallest (about e^-2x, below 4e-11), and beyond it the series is cut anyway.
constexpr int asymptotic_terms = 24;

struct AsymptoticCoefficients {
  double p[2][asymptotic_terms / 2 + 1];  // coefficients of e^(2m) in P
  double q[2][asymptotic_terms / 2];      // coefficients of e^(2m+1) in Q
};

constexpr AsymptoticCoefficients make_coefficients() {
  AsymptoticCoefficients c{};
  for (int n = 0; n < 2; ++n) {
    const double mu = 4.0 * n * n;
    double a = 1.0;
    c.p[n][0] = 1.0;
    for (int k = 1; k <= asymptotic_terms; ++k) {
      const double odd = 2.0 * k - 1.0;
      a *= (mu - odd * odd) / k;
      // k odd: Q gets + a for k = 1, 5, 9, ... and - a for k = 3, 7, ...;
      // k even: P gets - a for k = 2, 6, ... and + a for k = 4, 8, ...
      if (k % 2 == 1)
        c.q[n][k / 2] = ((k / 2) % 2 == 0) ? a : -a;
      else
        c.p[n][k / 2] = ((k / 2) % 2 == 1) ? -a : a;
    }
  }
  return c;
}

constexpr AsymptoticCoefficients coefficients = make_coefficients();

// Terms of the asymptotic series kept at x: the first one left out is below
// 2e-17 of the leading term for both orders (24 up to x = 25; 18 from 25, 14
// from 40, 10 from 60).
int asymptotic_terms_at(double x) {
  if (x < 25.0) return asymptotic_terms;
  if (x < 40.0) return 18;
  if (x < 60.0) return 14;
  return 10;
}

BesselJ01 asymptotic(double x) {
  const double e = 1.0 / (8.0 * x);
  const double e2 = e * e;
  const int half = asymptotic_terms_at(x) / 2;
  double p[2], q[2];
  for (int n = 0; n < 2; ++n) {
    double ps = coefficients.p[n][half];
    for (int m = half - 1; m >= 0; --m) ps = ps * e2 + coefficients.p[n][m];
    double qs = coefficients.q[n][half - 1];
    for (int m = half - 2; m >= 0; --m) qs = qs * e2 + coefficients.q[n][m];
    p[n] = ps;
    q[n] = qs * e;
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
  if (x < 12.0) return miller(x);
  return asymptotic(x);
}

}  // namespace csamt::hankel
