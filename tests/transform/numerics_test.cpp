// The transform layer on its own: Bessel functions, Gauss-Legendre and
// Gauss-Kronrod rules, the real-axis quadrature, and the filter tables read through the shared grid on
// transform pairs known in closed form (which the table's consumption must
// reproduce to the accuracy the design reported).
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "transform/bessel.hpp"
#include "transform/filter_tables.hpp"
#include "transform/gauss_kronrod.hpp"
#include "transform/gauss_legendre.hpp"
#include "transform/grid_filter.hpp"
#include "transform/real_axis.hpp"
#include "csamt1d/constants.hpp"

namespace {

using cplx = std::complex<double>;
using namespace csamt::transform;

// Values of J0 and J1 (Cephes, through scipy.special; the second block from
// mpmath at 30 digits), on both sides of the switches between the power
// series, the piecewise polynomials (unit intervals from 1 to 25) and the
// asymptotic expansion, and of the switch of the trigonometric reduction
// (2^19 pi/2 = 823 549.6).
TEST(Bessel, MatchesTabulatedValuesAcrossTheMethodSwitches) {
  struct Row {
    double x, j0, j1;
  };
  const Row rows[] = {
      {0.0, 1.00000000000000000e+00, 0.00000000000000000e+00},
      {1e-08, 1.00000000000000000e+00, 5.00000000000000093e-09},
      {0.3, 9.77626246538296106e-01, 1.48318816273104004e-01},
      {0.999999, 7.65198126608389706e-01, 4.40050260597670218e-01},
      {1.0, 7.65197686557966494e-01, 4.40050585744933553e-01},
      {2.5, -4.83837764681980392e-02, 4.97094102464273990e-01},
      {7.0, 3.00079270519555574e-01, -4.68282348234580481e-03},
      {11.999999, 4.76890873496962700e-02, -2.23447170800422285e-01},
      {12.0, 4.76893107968333479e-02, -2.23447104490627602e-01},
      {15.0, -1.42244728267805973e-02, 2.05104038613522777e-01},
      {24.999999, 9.62666579256576532e-02, -1.25350350861022641e-01},
      {25.0, 9.62667832759580150e-02, -1.25350249580289813e-01},
      {40.0, 7.36689058423695142e-03, 1.26038318037585001e-01},
      {123.4, -7.15255367192601382e-02, -6.85099988565393558e-03},
      {10000.0, -7.09616035338880152e-03, 3.64745075552958030e-03},  // mpmath; Cephes errs by 2e-15
      {1.5, 5.11827671735918144e-01, 5.57936507910099633e-01},
      {3.9999999989999999, -3.97149809929890685e-01, -6.60433276429101268e-02},
      {4, -3.97149809863847347e-01, -6.60433280235491332e-02},
      {13.199999999999999, 2.16685922258564062e-01, -2.70667027647792553e-02},
      {25.5, 1.44062157546847869e-01, -6.20485364914841048e-02},
      {99.900000000000006, 1.21804335169289780e-02, -7.88331663241557679e-02},
      {1234.5678, -1.47534147497018521e-02, 1.72566671251149009e-02},
      {823549, 1.05964523551336200e-04, -8.72806574009025375e-04},
      {823550, 7.91693857268685941e-04, -3.82412654453126400e-04},
      {24.899999999999999, 8.32459683530154954e-02, -1.34855699531408857e-01},
      {26, 1.55999315522421134e-01, 1.50457305869158113e-02},
      {38.413651777034502, 1.28376379483248648e-01, -7.86169183475908528e-03},
      {30000000, 7.19707018937551030e-05, 1.26652585649413913e-04},
  };
  for (const Row& r : rows) {
    const BesselJ01 j = bessel_j01(r.x);
    EXPECT_NEAR(j.j0, r.j0, 1e-15) << "x = " << r.x;
    EXPECT_NEAR(j.j1, r.j1, 1e-15) << "x = " << r.x;
  }
}

// Against the standard library's (independently computed) J0 and J1 on a
// dense, incommensurate sampling of the series and the pieces up to 20:
// 2e-15 absolute, the library's own accuracy there (it errs by 1.4e-15 at
// x = 19.9, 4e-15 at 40 and 500 and 4e-13 at 1000 against mpmath, where this
// code agrees with mpmath to 3e-16; the rows above check that range).
TEST(Bessel, AgreesWithTheStandardLibraryOnThePiecesAndTheirEnds) {
  double worst = 0.0, at = 0.0;
  for (double x = 1e-3; x < 20.0; x *= 1.000731) {
    const BesselJ01 j = bessel_j01(x);
    const double e = std::max(std::fabs(j.j0 - std::cyl_bessel_j(0.0, x)), std::fabs(j.j1 - std::cyl_bessel_j(1.0, x)));
    if (e > worst) worst = e, at = x;
  }
  EXPECT_LT(worst, 2e-15) << "at x = " << at;
}

TEST(Bessel, ZerosAndWronskianLikeIdentity) {
  // First zeros of J0 and J1.
  EXPECT_NEAR(bessel_j01(2.404825557695773).j0, 0.0, 1e-15);
  EXPECT_NEAR(bessel_j01(3.831705970207512).j1, 0.0, 1e-15);
  EXPECT_NEAR(bessel_j01(30.634606468431976).j0, 0.0, 1e-15);  // tenth zero of J0
  // J0' = -J1: central differences across the whole range.
  for (double x : {0.5, 3.0, 11.99, 12.01, 24.99, 60.0}) {
    const double h = 1e-5;
    const double d = (bessel_j01(x + h).j0 - bessel_j01(x - h).j0) / (2 * h);
    EXPECT_NEAR(d, -bessel_j01(x).j1, 1e-9) << "x = " << x;
  }
}

// The n-point Gauss-Legendre rule on [-1, 1] integrates x^k exactly (2/(k + 1)
// for even k, 0 for odd) up to degree 2n - 1, and not at degree 2n (visible
// above rounding for n <= 7: nodes that are not the roots of P_n fail one or
// the other).  Where a Kronrod rule extends it (n = 5, 7, 8, 10: G5-K11 ..
// G10-K21) the 2n + 1 points hold the n-point rule (the same nodes and weights,
// zero Gauss weight at the added nodes) and the Kronrod weights are exact to
// degree 3n + 1.
TEST(GaussRules, LegendreExactToDegree2nMinus1AndItsKronrodExtensionTo3nPlus1) {
  const auto moment = [](int k) { return k % 2 == 1 ? 0.0 : 2.0 / (k + 1); };
  const auto sum = [](const std::vector<double>& nodes, const std::vector<double>& weights, int k) {
    double s = 0.0;
    for (std::size_t i = 0; i < nodes.size(); ++i) s += weights[i] * std::pow(nodes[i], k);
    return s;
  };
  for (int n : {1, 2, 3, 5, 7, 8, 10, 16, 40, 64}) {
    SCOPED_TRACE(::testing::Message() << "n = " << n);
    const GaussRule g = gauss_legendre(n);
    ASSERT_EQ(g.nodes.size(), static_cast<std::size_t>(n));
    for (int k = 0; k <= 2 * n - 1; ++k) {
      EXPECT_NEAR(sum(g.nodes, g.weights, k), moment(k), 1e-14) << "x^" << k;
    }
    if (n <= 7) {
      EXPECT_GT(std::fabs(sum(g.nodes, g.weights, 2 * n) - moment(2 * n)), 1e-6) << "x^" << 2 * n;
    }

    if (n != 5 && n != 7 && n != 8 && n != 10) continue;
    const KronrodRule& k = gauss_kronrod(n);
    ASSERT_EQ(k.nodes.size(), static_cast<std::size_t>(2 * n + 1));
    std::size_t gi = 0;
    for (std::size_t i = 0; i < k.nodes.size(); ++i) {
      if (k.gauss_weights[i] == 0.0) continue;
      ASSERT_LT(gi, g.nodes.size());
      EXPECT_NEAR(k.nodes[i], g.nodes[gi], 1e-15);
      EXPECT_NEAR(k.gauss_weights[i], g.weights[gi], 1e-15);
      ++gi;
    }
    EXPECT_EQ(gi, g.nodes.size());
    for (int p = 0; p <= 3 * n + 1; ++p) {
      EXPECT_NEAR(sum(k.nodes, k.weights, p), moment(p), 1e-14) << "Kronrod, degree " << p;
      if (p <= 2 * n - 1) {
        EXPECT_NEAR(sum(k.nodes, k.gauss_weights, p), moment(p), 1e-14) << "embedded Gauss, degree " << p;
      }
    }
  }
  EXPECT_THROW(gauss_legendre(0), std::invalid_argument);
  EXPECT_THROW(gauss_legendre(max_gauss_points + 1), std::invalid_argument);
  EXPECT_THROW(gauss_kronrod(6), std::invalid_argument);
}

// The lag tables against the exact effective weights, for both filters, at
// offsets all over the fractional lag (at, next to and between tabulated
// lags, and at both ends of [0, 1)): the same grid index and weights within
// 5e-11 (the largest weight is 0.36), far below the filters' own errors.  An off-by-one lag or stencil
// errs by 1e-5 and more.
TEST(LagTables, InterpolatedWeightsMatchTheExactEffectiveWeights) {
  for (const FilterPair* t : {&filter_a(), &filter_b()}) {
    const std::size_t len = static_cast<std::size_t>(weights_length(t->j0));
    double worst = 0.0;
    for (int m = 0; m < 400; ++m) {
      // s = (x0 - ln r)/delta - floor: r stepped through one grid step and a
      // few decades, plus lags a hair from the tabulated ones and from 0 and 1.
      const double frac = m < 380 ? m / 380.0 * 1.000731 : (m - 380) / 19.0 * 1e-12 + (m % 2) * (1.0 - 2e-12);
      const double tau = 7.0 + (m % 7) + frac;
      const double r = std::exp(t->j0.x0 - tau * grid_step);
      const OffsetWeights e0 = offset_weights(t->j0, r), e1 = offset_weights(t->j1, r);
      ASSERT_EQ(e1.first, e0.first);
      const LagView v = lag_view(*t, r);
      ASSERT_EQ(v.first, e0.first) << "r = " << r;
      ASSERT_EQ(v.len, len);
      for (std::size_t n = 0; n < len; ++n)
        worst = std::max({worst, std::fabs(e0.w[n] - v.weight(n, 0)), std::fabs(e1.w[n] - v.weight(n, 1))});
    }
    EXPECT_LT(worst, 5e-11);
  }
  const FilterPair other = filter_a();  // same numbers, not one of the tabulated pairs
  EXPECT_THROW(lag_view(other, 1.0), std::invalid_argument);
}

// int K J_n through a table and the grid interpolation.  order 0 pairs carry
// their own factor k in K.
cplx grid_transform(const FilterPair& t, int order, double r, cplx (*kernel)(double, cplx), cplx c) {
  const OffsetWeights w = offset_weights(order == 0 ? t.j0 : t.j1, r);
  const std::vector<double>& ws = w.w;
  cplx s(0.0, 0.0);
  for (std::size_t n = 0; n < ws.size(); ++n) {
    const double k = std::exp(static_cast<double>(w.first + static_cast<long>(n)) * grid_step);
    s += ws[n] * kernel(k, c);
  }
  return s * w.inv_r;
}

// Sommerfeld's pair, the shape of a layered earth's kernels: c = |c| e^(-i pi/4)
// puts the branch points of sqrt(k^2 + c^2) where those of the earth lie.
cplx sommerfeld_j0(double k, cplx c) {
  const cplx u = std::sqrt(k * k + c * c);
  return k * std::exp(-0.5 * u) / u;
}
cplx sommerfeld_j1(double k, cplx c) {
  const cplx u = std::sqrt(k * k + c * c);
  return k * k * std::exp(-0.5 * u) / u;
}

TEST(FilterTables, ReproduceSommerfeldsPairAtOffsetsBetweenGridPoints) {
  const cplx c = std::polar(1.0, -0.25 * csamt1d::pi);
  for (const FilterPair* t : {&filter_a(), &filter_b()}) {
    for (double lr = -2.0; lr <= 1.5; lr += 0.0731) {  // an offset step incommensurate with the grid's
      const double r = std::pow(10.0, lr);
      const double big_r = std::sqrt(r * r + 0.25);
      const cplx g0 = std::exp(-c * big_r) / big_r;
      const cplx g1 = (c * big_r + 1.0) * std::exp(-c * big_r) * r / (big_r * big_r * big_r);
      // Scaled by the static (c = 0) value, as the fields are by their largest component.
      const double s0 = std::abs(g0) + 1.0 / big_r;
      const double s1 = std::abs(g1) + r / (big_r * big_r * big_r);
      EXPECT_LT(std::abs(grid_transform(*t, 0, r, sommerfeld_j0, c) - g0) / s0, 3e-7) << "r = " << r;
      EXPECT_LT(std::abs(grid_transform(*t, 1, r, sommerfeld_j1, c) - g1) / s1, 3e-7) << "r = " << r;
    }
  }
}

}  // namespace

namespace {

// The real-axis rule on Hankel transforms known in closed form, with the
// branch point k0 inside the direct panels (k0 r = 4) and beyond them
// (k0 r = 0.01): int_0^inf J0(k r) dk = int_0^inf J1(k r) dk = 1/r, whose
// oscillating tails only Wynn's limit closes (their partial sums swing by
// 1/r over every half period), and Lipschitz's and Sommerfeld's integrals
// int exp(-a k) J0(k r) dk = 1/sqrt(a^2 + r^2),
// int k exp(-a k) J0(k r) dk = a / (a^2 + r^2)^(3/2),
// int exp(-a k) J1(k r) dk = (1 - a / sqrt(a^2 + r^2)) / r,
// each to 1e-9 of its largest value (a wrong jacobian beside k0, a lost panel
// or a tail summed without its limit leaves 1e-3 or more).
TEST(RealAxis, ReproducesClosedFormHankelTransformsAtBothRules) {
  struct Pair {
    const char* name;
    double (*f)(double k, double a);
    bool order1;
    double (*exact)(double r, double a);
  };
  const Pair pairs[] = {
      {"J0", [](double, double) { return 1.0; }, false, [](double r, double) { return 1.0 / r; }},
      {"J1", [](double, double) { return 1.0; }, true, [](double r, double) { return 1.0 / r; }},
      {"exp J0", [](double k, double a) { return std::exp(-a * k); }, false,
       [](double r, double a) { return 1.0 / std::hypot(a, r); }},
      {"k exp J0", [](double k, double a) { return k * std::exp(-a * k); }, false,
       [](double r, double a) { return a / std::pow(a * a + r * r, 1.5); }},
      {"exp J1", [](double k, double a) { return std::exp(-a * k); }, true,
       [](double r, double a) { return (1.0 - a / std::hypot(a, r)) / r; }},
  };
  for (const double r : {2e4, 5e4}) {
    for (const double k0 : {4.0 / r, 0.01 / r}) {
      for (const RealAxisRule& rule : {real_axis_fine, real_axis_coarse}) {
        const RealAxisNodes axis = real_axis_nodes(k0, r, rule);
        ASSERT_EQ(axis.sum_ends.size(), static_cast<std::size_t>(rule.tail_sums));
        for (const Pair& p : pairs) {
          const double a = 0.3 * r;
          double acc = 0.0;
          std::vector<cplx> sums;
          std::size_t next = 0;
          for (std::size_t t = 0; t < axis.nodes.size(); ++t) {
            const AxisNode& n = axis.nodes[t];
            const BesselJ01 j = bessel_j01(n.k * r);
            acc += n.weight * p.f(n.k, a) * (p.order1 ? j.j1 : j.j0);
            if (next < axis.sum_ends.size() && t + 1 == axis.sum_ends[next]) {
              sums.emplace_back(acc, 0.0);
              ++next;
            }
          }
          // The rule starts at k = 1e-8 / r (the kernels carry a factor k):
          // the order-0 pairs miss f(0) 1e-8 / r below it.
          const double below = p.order1 ? 0.0 : p.f(0.0, a) * 1e-8 / r;
          const double got = wynn_limit(sums).real();
          EXPECT_NEAR(got, p.exact(r, a) - below, 1e-9 / r) << p.name << " r " << r << " k0 r " << k0 * r << " points "
                                                     << rule.points;
        }
      }
    }
  }
}

// The nodes beside k0 carry u0 = sqrt(k^2 - k0^2) formed from the offset
// d = |k - k0| itself: on the air's branch (real above k0, negative imaginary
// below) and to full relative precision where k^2 - k0^2 would cancel.
TEST(RealAxis, AirWavenumberKeepsItsDigitsAtTheBranchPoint) {
  const double k0 = 2e-4;
  const RealAxisNodes axis = real_axis_nodes(k0, 3e4, real_axis_fine);
  std::size_t near = 0;
  for (const AxisNode& n : axis.nodes) {
    const double d = n.k - k0;
    if (std::fabs(d) > 1e-3 * k0) continue;
    ++near;
    if (d > 0.0) {
      EXPECT_EQ(n.u0.imag(), 0.0);
      EXPECT_GT(n.u0.real(), 0.0);
    } else if (d < 0.0) {
      EXPECT_EQ(n.u0.real(), 0.0);
      EXPECT_LT(n.u0.imag(), 0.0);
    }
    EXPECT_GT(n.weight, 0.0);
  }
  EXPECT_GT(near, 100u);  // the geometric cuts towards k0 on both sides
  // air_u0 from (k - k0)(k + k0): at k = k0 (1 + 1e-12) it is k0 sqrt(2e-12) to rounding.
  const cplx u = air_u0(k0 * (1.0 + 1e-12), k0);
  EXPECT_NEAR(u.real() / (k0 * std::sqrt(2e-12)), 1.0, 1e-3);
  EXPECT_EQ(air_u0(0.5 * k0, k0), cplx(0.0, -k0 * std::sqrt(0.75)));
}

// Wynn's limit of partial sums with terms that add nothing, as the tail of a
// harmonic that is zero on its first panels and on one panel further on: the
// repeated sums are passed over, not taken for convergence (which returned the
// last partial sum, off by the size of the last terms).  Two series: the
// alternating 1 - 1/2 + 1/3 - ... = ln 2 and the growing alternating
// sum (-2)^k, whose anti-limit 1/3 the epsilon algorithm gives exactly.  A
// sequence that has converged (the last sums repeat) still returns its last sum.
TEST(RealAxis, WynnLimitPassesOverTermsThatAddNothing) {
  struct Series {
    double limit, tolerance;
    int terms;
    double (*term)(int);
  };
  const Series series[] = {
      {std::log(2.0), 1e-10, 30, [](int k) { return (k % 2 == 0 ? 1.0 : -1.0) / (k + 1); }},
      {1.0 / 3.0, 1e-12, 16, [](int k) { return std::pow(-2.0, k); }},
  };
  for (const Series& sr : series) {
    for (int zero_at : {-1, 0, 5}) {  // no zero terms, three at the start, one further on
      std::vector<cplx> sums;
      double s = 0.0;
      if (zero_at == 0)
        for (int z = 0; z < 3; ++z) sums.push_back(0.0);
      for (int k = 0; k < sr.terms; ++k) {
        if (k == zero_at && k > 0) sums.push_back(s);
        s += sr.term(k);
        sums.push_back(s);
      }
      EXPECT_NEAR(wynn_limit(sums).real(), sr.limit, sr.tolerance) << "zero term at " << zero_at;
    }
  }
  std::vector<cplx> converged = {1.0, 1.5, 1.25, 1.3, 1.3, 1.3};
  EXPECT_EQ(wynn_limit(converged), cplx(1.3));
}

}  // namespace
