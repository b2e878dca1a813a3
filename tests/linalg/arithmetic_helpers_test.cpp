// The arithmetic helpers under the solvers, against the standard library they
// stand in for: the inline complex division against std::complex division bit
// for bit, the modulus bounds against std::hypot, and the pair products against
// std::complex products bit for bit, over random values and over the edges
// (zeros of either sign, values next to the subnormal range, values next to
// overflow, every sign combination).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "common/complex.hpp"
#include "linalg/complex_division.hpp"
#include "linalg/complex_pair.hpp"
#include "linalg/modulus.hpp"

namespace csamt {
namespace {

std::uint64_t bits(double v) {
  std::uint64_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

// Equal bits, or both NaN (NaN payloads are not part of the contract).
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || bits(a) == bits(b); }

// Magnitudes that exercise the scaling branches of the division and the range
// switch of the bounds: zero, around the smallest normal, the bounds' switch
// points 1e-150 and 1e150, ordinary values, around the overflow threshold.
std::vector<double> edge_magnitudes() {
  return {0.0,
          DBL_MIN,
          DBL_MIN * 3.0,
          DBL_MIN / 4.0,  // subnormal
          DBL_TRUE_MIN,
          DBL_EPSILON,
          DBL_EPSILON / 2.0,
          1.0e-300,
          1.0e-151,
          1.0e-150,
          0.99e-150,
          1.0e-20,
          0.5,
          1.0,
          1.5,
          3.0,
          1.0e20,
          1.0e150,
          1.01e150,
          1.0e300,
          DBL_MAX / 2.0,
          DBL_MAX / 3.0,
          DBL_MAX};
}

// Every edge magnitude with both signs.
std::vector<double> edge_values() {
  std::vector<double> v;
  for (double m : edge_magnitudes()) {
    v.push_back(m);
    v.push_back(-m);
  }
  return v;
}

// Random values spread over the whole exponent range, both signs.
std::vector<double> random_values(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> mant(1.0, 2.0);
  std::uniform_int_distribution<int> expo(-1074, 1023);
  std::bernoulli_distribution neg(0.5);
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) {
    const double x = std::ldexp(mant(gen), expo(gen));
    v.push_back(neg(gen) ? -x : x);
  }
  return v;
}

// Random values of ordinary size (the mode matrices' elements), both signs.
std::vector<double> ordinary_values(std::size_t n, std::uint64_t seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_int_distribution<int> expo(-40, 40);
  std::vector<double> v;
  for (std::size_t i = 0; i < n; ++i) v.push_back(std::ldexp(u(gen), expo(gen)));
  return v;
}

TEST(ComplexDivision, MatchesStdComplexBitForBitOnEdgeValues) {
  const std::vector<double> v = edge_values();
  std::size_t checked = 0;
  for (double a : v)
    for (double b : v)
      for (double c : v)
        for (double d : v) {
          const cplx want = cplx(a, b) / cplx(c, d);
          const cplx got = division::divide(a, b, c, d);
          ++checked;
          if (!same(got.real(), want.real()) || !same(got.imag(), want.imag())) {
            ADD_FAILURE() << "(" << a << ", " << b << ") / (" << c << ", " << d << "): got (" << got.real()
                          << ", " << got.imag() << "), std::complex (" << want.real() << ", " << want.imag()
                          << ")";
            return;
          }
        }
  EXPECT_GT(checked, 0u);
}

TEST(ComplexDivision, MatchesStdComplexBitForBitOnRandomValues) {
  const struct {
    const char* name;
    std::vector<double> values;
  } sets[] = {{"whole range", random_values(40000, 17)}, {"ordinary", ordinary_values(40000, 23)}};
  for (const auto& s : sets) {
    const std::vector<double>& v = s.values;
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
      const cplx want = cplx(v[i], v[i + 1]) / cplx(v[i + 2], v[i + 3]);
      const cplx got = division::divide(cplx(v[i], v[i + 1]), cplx(v[i + 2], v[i + 3]));
      ASSERT_TRUE(same(got.real(), want.real()) && same(got.imag(), want.imag()))
          << s.name << ": (" << v[i] << ", " << v[i + 1] << ") / (" << v[i + 2] << ", " << v[i + 3] << ")";
    }
  }
}

TEST(ComplexDivision, ReciprocalIsOneOverZ) {
  std::vector<double> v = edge_values();
  const std::vector<double> r = random_values(4000, 5);
  v.insert(v.end(), r.begin(), r.end());
  for (double c : v)
    for (double d : {0.0, -0.0, 1.0, -3.0e-200, 2.0e250, DBL_MIN, c}) {
      const cplx want = cplx(1.0, 0.0) / cplx(c, d);
      const cplx got = division::reciprocal(cplx(c, d));
      ASSERT_TRUE(same(got.real(), want.real()) && same(got.imag(), want.imag())) << c << ", " << d;
    }
}

// The modulus bounds: bound() holds the formed modulus (hypot, which is what
// std::abs gives), is exact on the axes and outside 1e-150..1e150, and its
// margins are wide enough for every direction of z.
TEST(ModulusBounds, HoldHypotAndAreExactWhereTheyClaim) {
  std::vector<double> v = edge_values();
  const std::vector<double> r = random_values(3000, 31);
  v.insert(v.end(), r.begin(), r.end());
  for (double re : v)
    for (double im : {re, -re, 0.0, -0.0, 1.0, -1.0e-160, 7.0e149, -2.0e151, DBL_MIN, re * 1e-17, re * 0.999}) {
      const double m = std::hypot(re, im);
      ASSERT_TRUE(same(m, std::abs(cplx(re, im)))) << re << ", " << im;
      if (re == 0.0 && im == 0.0) continue;  // bound() is for non-zero elements
      modulus::Bound b = modulus::bound(re, im);
      ASSERT_LE(b.lo, m) << re << ", " << im;
      ASSERT_GE(b.hi, m) << re << ", " << im;
      ASSERT_LE(b.lo, b.hi);
      if (b.exact()) {
        ASSERT_TRUE(same(b.lo, m)) << re << ", " << im;
      }
      // Exact on the axes, and outside 1e-150..1e150 so that the bounds times a
      // row scale of the same range stay clear of overflow and underflow.
      const double p = std::max(std::fabs(re), std::fabs(im));
      if (re == 0.0 || im == 0.0 || p < 1.0e-150 || p > 1.0e150) {
        ASSERT_TRUE(b.exact()) << re << ", " << im;
      }
      modulus::settle(b, re, im);
      ASSERT_TRUE(b.exact());
      ASSERT_TRUE(same(b.lo, m)) << re << ", " << im;
    }
}

// The two directions that pin the margins: along an axis-adjacent direction
// |z| is the larger part itself, on the diagonal sqrt(2) times it.  A lower
// margin above 1 or an upper one below sqrt(2) fails here.
TEST(ModulusBounds, MarginsCoverTheAxisAndTheDiagonal) {
  for (double p : {1.0e-150, 3.0e-20, 1.0, 7.5, 1.0e100, 1.0e150}) {
    for (double s : {1.0, -1.0}) {
      const double tiny = p * 1e-30;
      const modulus::Bound near_axis = modulus::bound(s * p, tiny);
      EXPECT_LE(near_axis.lo, std::hypot(p, tiny)) << p;
      const modulus::Bound diagonal = modulus::bound(p, s * p);
      EXPECT_GE(diagonal.hi, std::hypot(p, p)) << p;
      // Inside the range the bounds are not the formed modulus (that is their point).
      if (p > 1.0e-150 && p < 1.0e150) {
        EXPECT_FALSE(diagonal.exact()) << p;
      }
    }
  }
}

// z w on (re, im) pairs against std::complex's product, bit for bit, wherever
// the product is finite.
TEST(PairProducts, MatchStdComplexBitForBitWhereFinite) {
  const std::vector<double> e = edge_values();
  const std::vector<double> r = random_values(40000, 41);
  const std::vector<double> o = ordinary_values(40000, 43);
  std::size_t compared = 0;
  const auto check = [&](double a, double b, double c, double d) {
    const cplx want = cplx(a, b) * cplx(c, d);
    if (!std::isfinite(want.real()) || !std::isfinite(want.imag())) return true;
    const pair::Pair wv = pair::of(cplx(c, d));
    const cplx got = pair::to_cplx(pair::times(pair::of(cplx(a, b)), wv, pair::turned(wv)));
    ++compared;
    return bits(got.real()) == bits(want.real()) && bits(got.imag()) == bits(want.imag());
  };
  for (double a : e)
    for (double b : e)
      for (double c : e)
        for (double d : {1.0, -0.0, 0.0, -2.5, 3.0e-160, -DBL_MIN, 1.0e150, c}) {
          ASSERT_TRUE(check(a, b, c, d)) << "(" << a << ", " << b << ") (" << c << ", " << d << ")";
        }
  for (const std::vector<double>* v : {&r, &o})
    for (std::size_t i = 0; i + 3 < v->size(); i += 4) {
      const auto& x = *v;
      ASSERT_TRUE(check(x[i], x[i + 1], x[i + 2], x[i + 3]))
          << "(" << x[i] << ", " << x[i + 1] << ") (" << x[i + 2] << ", " << x[i + 3] << ")";
    }
  EXPECT_GT(compared, 20000u);
}

// A sum of products accumulated on pairs equals the same sum formed with the
// complex operators, term by term in the same order.
TEST(PairProducts, AccumulatedSumsMatchTheComplexOperators) {
  const std::vector<double> o = ordinary_values(4096, 47);
  for (std::size_t start = 0; start + 64 <= o.size(); start += 64) {
    pair::Pair acc{0.0, 0.0};
    cplx want(0.0, 0.0);
    for (std::size_t k = start; k < start + 64; k += 4) {
      const cplx z(o[k], o[k + 1]), w(o[k + 2], o[k + 3]);
      const pair::Pair wv = pair::of(w);
      acc = acc + pair::times(pair::of(z), wv, pair::turned(wv));
      want = want + z * w;
    }
    const cplx got = pair::to_cplx(acc);
    ASSERT_EQ(bits(got.real()), bits(want.real()));
    ASSERT_EQ(bits(got.imag()), bits(want.imag()));
  }
}

}  // namespace
}  // namespace csamt
