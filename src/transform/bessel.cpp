#include "transform/bessel.hpp"

#include <algorithm>
#include <cmath>

#include "common/constants.hpp"
#include "transform/bessel_tables.hpp"
#include "transform/double_pair.hpp"

namespace csamt::transform {

namespace {

// The power series sum_k (-1)^k (x/2)^(2k+n) / (k! (k+n)!), n = 0, 1, to
// k = 9 for x < 1: the first term left out is below 3e-17 of the leading one
// (the sum relative to it for J1, which keeps its relative accuracy at small
// x).  Coefficient pairs {1/(k!)^2, 1/(k! (k+1)!)}.
constexpr int series_terms = 10;
struct SeriesCoefficients {
  double c[series_terms][2];
};
constexpr SeriesCoefficients make_series() {
  SeriesCoefficients s{};
  double f0 = 1.0, f1 = 1.0;  // 1/(k!)^2, 1/(k! (k+1)!)
  for (int k = 0; k < series_terms; ++k) {
    if (k > 0) {
      f0 /= static_cast<double>(k) * k;
      f1 /= static_cast<double>(k) * (k + 1);
    }
    s.c[k][0] = f0;
    s.c[k][1] = f1;
  }
  return s;
}
constexpr SeriesCoefficients series_coefficients = make_series();

BesselJ01 series(double x) {
  const double h = 0.5 * x;
  const double_pair y = both(-(h * h));
  double_pair s = load_pair(series_coefficients.c[series_terms - 1]);
  for (int k = series_terms - 2; k >= 0; --k) s = s * y + load_pair(series_coefficients.c[k]);
  return {s[0], h * s[1]};
}

// J0 and J1 on [1, 25) from the pieces of bessel_tables.cpp: one interval,
// one Horner scheme for both (the pairs are stored together).
BesselJ01 pieces(double x) {
  const int i = static_cast<int>(x);
  const double d = x - (static_cast<double>(i) + 0.5);
  const double(*c)[2] = j01_pieces[i - j01_first];
  // Estrin's scheme for the degree 12: a chain of 5 dependent multiply-adds
  // instead of Horner's 12, so the processor overlaps neighbouring nodes.
  static_assert(j01_degree == 12, "the scheme below is written out for degree 12");
  const double_pair x1 = both(d), x2 = x1 * x1, x4 = x2 * x2, x8 = x4 * x4;
  const auto at = [&](int p) { return load_pair(c[p]); };
  const double_pair a0 = at(0) + at(1) * x1, a1 = at(2) + at(3) * x1, a2 = at(4) + at(5) * x1;
  const double_pair a3 = at(6) + at(7) * x1, a4 = at(8) + at(9) * x1, a5 = at(10) + at(11) * x1;
  const double_pair b0 = a0 + a1 * x2, b1 = a2 + a3 * x2, b2 = a4 + a5 * x2;
  const double_pair v = (b0 + b1 * x4) + (b2 + at(12) * x4) * x8;
  return {v[0], v[1]};
}

// cos x and sin x for 25 <= x < 2^19 pi/2: x = n pi/2 + t, |t| <= pi/4, by
// Cody and Waite's reduction with pi/2 = c1 + c2 (c1 of 33 bits, so n c1 is
// exact for n < 2^20 and x - n c1 is exact; the c2 term's rounding and the
// remainder pi/2 - c1 - c2 < 1e-27 add below 1e-21 n), then the Taylor series
// of sin t to t^15 and of cos t to t^16 (first terms left out below 5e-17 and
// 2e-18 at |t| = pi/4).  Beyond, the library's.  The argument x = k r itself
// carries a rounding of 1e-16 x, so the reduction needs no more than this.
struct CosSin {
  double c, s;
};
constexpr double reduce_limit = 823549.6;  // 2^19 pi/2
CosSin cos_sin(double x) {
  if (!(x < reduce_limit)) return {std::cos(x), std::sin(x)};
  constexpr double two_over_pi = 0.6366197723675814;
  constexpr double c1 = 1.57079632673412561417e+00;  // pi/2 to 33 bits
  constexpr double c2 = 6.07710050650619224932e-11;  // pi/2 - c1
  // Round to nearest by the 1.5 * 2^52 shift (exact for |v| < 2^51 under IEEE
  // round-to-nearest; no library call).
  constexpr double shift = 6755399441055744.0;
  const double n = (x * two_over_pi + shift) - shift;
  const double t = (x - n * c1) - n * c2;
  const double t2 = t * t;
  // 1/(2m+1)! and 1/(2m)! with alternating signs.
  const double sn = t * (1.0 + t2 * (-1.0 / 6 + t2 * (1.0 / 120 + t2 * (-1.0 / 5040 + t2 * (1.0 / 362880 + t2 * (-1.0 / 39916800 + t2 * (1.0 / 6227020800 + t2 * (-1.0 / 1307674368000))))))));
  const double cs = 1.0 + t2 * (-0.5 + t2 * (1.0 / 24 + t2 * (-1.0 / 720 + t2 * (1.0 / 40320 + t2 * (-1.0 / 3628800 + t2 * (1.0 / 479001600 + t2 * (-1.0 / 87178291200 + t2 * (1.0 / 20922789888000))))))));
  switch (static_cast<long>(n) & 3) {
    case 0: return {cs, sn};
    case 1: return {-sn, cs};
    case 2: return {-cs, -sn};
    default: return {sn, -cs};
  }
}

// J_n(x) = sqrt(2/(pi x)) (P cos chi - Q sin chi), chi = x - (n/2 + 1/4) pi, with
// P, Q the alternating asymptotic series in e = 1/(8x): the k-th term is
// a_k e^k, a_k = prod_{j=1..k} (4 n^2 - (2j - 1)^2) / k!, even k to P and odd k
// to Q with alternating signs.  24 terms: from x = 12 on they fall up to the
// smallest (about e^-2x, below 4e-11), and beyond it the series is cut anyway.
constexpr int asymptotic_terms = 24;

struct AsymptoticCoefficients {
  double p[asymptotic_terms / 2 + 1][2];  // coefficients of e^(2m) in P, orders 0 and 1
  double q[asymptotic_terms / 2][2];      // coefficients of e^(2m+1) in Q
};

constexpr AsymptoticCoefficients make_coefficients() {
  AsymptoticCoefficients c{};
  for (int n = 0; n < 2; ++n) {
    const double mu = 4.0 * n * n;
    double a = 1.0;
    c.p[0][n] = 1.0;
    for (int k = 1; k <= asymptotic_terms; ++k) {
      const double odd = 2.0 * k - 1.0;
      a *= (mu - odd * odd) / k;
      // k odd: Q gets + a for k = 1, 5, 9, ... and - a for k = 3, 7, ...;
      // k even: P gets - a for k = 2, 6, ... and + a for k = 4, 8, ...
      if (k % 2 == 1)
        c.q[k / 2][n] = ((k / 2) % 2 == 0) ? a : -a;
      else
        c.p[k / 2][n] = ((k / 2) % 2 == 1) ? -a : a;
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
  const double inv_x = 1.0 / x;
  const double e = 0.125 * inv_x;
  const int half = asymptotic_terms_at(x) / 2;
  const double_pair ee = both(e * e);
  double_pair ps = load_pair(coefficients.p[half]);
  for (int m = half - 1; m >= 0; --m) ps = ps * ee + load_pair(coefficients.p[m]);
  double_pair qs = load_pair(coefficients.q[half - 1]);
  for (int m = half - 2; m >= 0; --m) qs = qs * ee + load_pair(coefficients.q[m]);
  qs = qs * both(e);
  const double p[2] = {ps[0], ps[1]}, q[2] = {qs[0], qs[1]};
  const double amp = std::sqrt((2.0 / pi) * inv_x);
  const CosSin cx = cos_sin(x);
  const double c = cx.c, s = cx.s;
  const double r = 0.7071067811865476;
  // cos(x - pi/4) = (c + s)/sqrt2, sin(x - pi/4) = (s - c)/sqrt2;
  // cos(x - 3pi/4) = (s - c)/sqrt2, sin(x - 3pi/4) = -(c + s)/sqrt2.
  const double c0 = r * (c + s), s0 = r * (s - c);
  const double c1 = r * (s - c), s1 = -r * (c + s);
  return {amp * (p[0] * c0 - q[0] * s0), amp * (p[1] * c1 - q[1] * s1)};
}

}  // namespace

BesselJ01 bessel_j01(double x) {
  // Below 1e-8 the series' second term, (x/2)^2 < 2.5e-17, rounds away
  // (the same values as the series), and its square would leave the normal
  // range below 1e-154.
  if (x < 1e-8) return {1.0, 0.5 * x};
  if (x < 1.0) return series(x);
  if (x < static_cast<double>(j01_last)) return pieces(x);
  return asymptotic(x);
}

namespace {

// ln 1e-200: orders whose leading term (x/2)^n / n! lies below are zero.
constexpr double log_zero_bound = -460.517018598809136;

// ln((x/2)^n / n!), the leading term of J_n's power series, an upper bound
// of |J_n(x)| for real x and n >= 0.
double log_leading_term(int n, double log_half_x) { return n * log_half_x - std::lgamma(n + 1.0); }

// The highest order n <= orders whose leading term is at least 1e-200.  The
// logarithm of the term is concave in n, zero at n = 0 and largest near
// n = x/2: the orders above the bound are an interval [0, top], found by
// bisection.
int highest_order_kept(double x, int orders) {
  const double lh = std::log(0.5 * x);
  if (log_leading_term(orders, lh) >= log_zero_bound) return orders;
  int lo = 0, hi = orders;  // lo kept, hi not
  while (hi - lo > 1) {
    const int mid = lo + (hi - lo) / 2;
    (log_leading_term(mid, lh) >= log_zero_bound ? lo : hi) = mid;
  }
  return lo;
}

// Debye's exponent eta(m) = m (acosh(m/x) - sqrt(1 - (x/m)^2)) for m > x
// (zero for m <= x): J_m(x) ~ exp(-eta) / sqrt(2 pi m tanh a) and
// Y_m(x) ~ -exp(eta) / sqrt(pi m tanh a / 2), cosh a = m/x.  Its derivative
// in m is acosh(m/x).
double debye_exponent(double m, double x) {
  if (!(m > x)) return 0.0;
  const double c = m / x, ic = x / m;
  return m * (std::acosh(c) - std::sqrt((1.0 - ic) * (1.0 + ic)));
}

// The least order M > from (within one) with eta(M) >= target, from >= x:
// the step is doubled until eta passes the target, then Newton's steps from
// above (eta is convex: each stays above the root) bring it down, stopping
// once one gains less than half an order; its ceiling is returned.
int miller_start(int from, double x, double target) {
  double step = 1.0;
  while (debye_exponent(from + step, x) < target) step *= 2.0;
  double m = from + step;
  for (int it = 0; it < 4; ++it) {
    const double next = m - (debye_exponent(m, x) - target) / std::acosh(m / x);
    if (!(next < m - 0.5)) break;
    m = next;
  }
  return static_cast<int>(std::ceil(m));
}

// Where Miller's recurrence starts: eta(M) at least miller_gap above the
// highest order wanted, so that the start leaves some exp(-2 gap) of Y_n in
// J_n, relative to the larger of J_n and its modulus (6e-19 at 21).
constexpr double miller_gap = 21.0;

// Rescaling in Miller's recurrence: before a step with factor t = 2n/x the
// values are multiplied by 2^-600 (exact) while |b| t could pass 2^600, and
// stored values that would fall below 2^-900 are set to zero (the values
// further down only grow while t is that large, so those lie below 2^-900 of
// b_0 and b_1, which set the scale).  Reached only for x far below the orders (t above
// 2^600 / |b|).
constexpr double rescale_above = 0x1p600, rescale_by = 0x1p-600, rescale_zero_below = 0x1p-300;

}  // namespace

void bessel_jn_orders(double x, std::span<double> j) {
  std::fill(j.begin(), j.end(), 0.0);
  const int orders = static_cast<int>(j.size()) - 1;
  if (x == 0.0) {
    j[0] = 1.0;
    return;
  }
  const int top = highest_order_kept(x, orders);
  if (static_cast<double>(top) < x) {
    const BesselJ01 j01 = bessel_j01(x);
    j[0] = j01.j0;
    if (top >= 1) j[1] = j01.j1;
    for (int n = 1; n < top; ++n) j[n + 1] = (2.0 * n / x) * j[n] - j[n - 1];
    return;
  }
  const int start = miller_start(top, x, debye_exponent(top, x) + miller_gap);
  // b_{n-1} = (2n/x) b_n - b_{n+1} from b_{start+1} = 0, b_start = 1.  2n/x
  // is divided out per order: a common 1/x would shift the argument of every
  // order alike, which at n >> x moves J_n by n times that rounding.
  double above = 0.0, b = 1.0;
  for (int n = start; n >= 1; --n) {
    const double t = 2.0 * n / x;
    while (std::fabs(b) > rescale_above / std::max(1.0, t)) {
      const auto rescale = [](double& v) { v = std::fabs(v) < rescale_zero_below ? 0.0 : v * rescale_by; };
      rescale(b);
      rescale(above);
      for (int m = n + 1; m <= top; ++m) rescale(j[static_cast<std::size_t>(m)]);
    }
    if (n <= top) j[static_cast<std::size_t>(n)] = b;
    const double below = t * b - above;
    above = b;
    b = below;
  }
  // Scaled to bessel_j01's J0 and J1 by least squares over the two (they
  // have no common zero), not by the sum J_0 + 2 sum J_2k = 1: every order
  // then shares the smooth values of the low orders that the upward branch
  // starts from, so J_n(x) takes no step where the branch changes with x (a
  // step, or rounding noise of a long sum, in a quadrature's integrand is
  // amplified wherever the fields fall far below the kernels).
  j[0] = b;
  const BesselJ01 j01 = bessel_j01(x);
  const double b1 = top >= 1 ? j[1] : above;
  // (One of the two below 1e-100 of the other, as b_1/b_0 ~ x/2 at tiny x:
  // the larger alone, and no square leaves the normal range.)
  double norm;
  if (std::fabs(b1) < 1e-100 * std::fabs(b)) {
    norm = j01.j0 / b;
  } else if (std::fabs(b) < 1e-100 * std::fabs(b1)) {
    norm = j01.j1 / b1;
  } else {
    const double big = std::max(std::fabs(b), std::fabs(b1)), u = b / big, u1 = b1 / big;
    norm = (u * j01.j0 + u1 * j01.j1) / (big * (u * u + u1 * u1));
  }
  for (int n = 0; n <= top; ++n) j[static_cast<std::size_t>(n)] *= norm;
}

}  // namespace csamt::transform
