// The inline arithmetic of the linear algebra against the standard library it
// stands in for: complex division and products to the bit against
// std::complex, moduli and their pivot-search bounds against std::abs and
// std::hypot.  Random operands span the whole exponent range with mixed signs;
// the edge values are zeros of both signs, the neighbourhood of the smallest
// normal number, the huge end of the range and equal parts (where |z| is
// furthest from the larger part).
#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "linalg/complex_division.hpp"
#include "linalg/complex_pair.hpp"
#include "linalg/modulus.hpp"

namespace {

using cd = std::complex<double>;

// The same double to the bit (any NaN matches any NaN).
bool same_bits(double a, double b) {
  if (std::isnan(a) && std::isnan(b)) return true;
  std::uint64_t x, y;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}

bool same_bits(cd a, cd b) { return same_bits(a.real(), b.real()) && same_bits(a.imag(), b.imag()); }

std::string text(cd z) {
  char buf[80];
  std::snprintf(buf, sizeof buf, "(%.17g, %.17g)", z.real(), z.imag());
  return buf;
}

// Edge magnitudes: zero, just around the smallest normal, ordinary, and the
// top of the range.  Each is used with both signs.
const double edge_magnitudes[] = {0.0,
                                  DBL_MIN,
                                  std::nextafter(DBL_MIN, 1.0),
                                  2.0 * DBL_MIN,
                                  DBL_MIN / DBL_EPSILON,
                                  DBL_EPSILON,
                                  1e-150,
                                  0.75,
                                  1.0,
                                  3.0,
                                  1e150,
                                  1.0 / DBL_EPSILON,
                                  DBL_MAX / 4.0,
                                  DBL_MAX / 2.0,
                                  DBL_MAX};

std::vector<double> edge_values() {
  std::vector<double> v;
  for (double m : edge_magnitudes) {
    v.push_back(m);
    v.push_back(-m);
  }
  return v;
}

// A double of random sign with a decimal exponent uniform in [lo, hi].
struct RandomReal {
  std::mt19937_64 gen{20261222};
  double operator()(double lo, double hi) {
    std::uniform_real_distribution<double> e(lo, hi);
    std::bernoulli_distribution neg(0.5);
    const double v = std::pow(10.0, e(gen));
    return neg(gen) ? -v : v;
  }
};

TEST(ComplexDivision, MatchesStdComplexToTheBit) {
  const auto edges = edge_values();
  int failures = 0;
  auto check = [&](double a, double b, double c, double d) {
    const cd want = cd(a, b) / cd(c, d);
    const cd got = csamt::division::divide(a, b, c, d);
    if (!same_bits(got, want) && ++failures <= 10) {
      ADD_FAILURE() << text(cd(a, b)) << " / " << text(cd(c, d)) << ": " << text(got) << ", std::complex "
                    << text(want);
    }
  };
  // Every combination of edge values, dividend and divisor.
  for (double a : edges)
    for (double b : edges)
      for (double c : edges)
        for (double d : edges) check(a, b, c, d);
  // Random operands over the whole range, and operands of like size (the
  // system's usual case) with parts that differ by up to twenty decades.
  RandomReal r;
  for (int i = 0; i < 100000; ++i) check(r(-307, 307), r(-307, 307), r(-307, 307), r(-307, 307));
  for (int i = 0; i < 100000; ++i) {
    const double s = r(-30, 30);
    check(s * r(-10, 10), s * r(-10, 10), r(-10, 10), r(-10, 10));
  }
  EXPECT_EQ(failures, 0);
}

TEST(ComplexDivision, ReciprocalIsOneOverZ) {
  RandomReal r;
  for (int i = 0; i < 20000; ++i) {
    const cd z(r(-300, 300), r(-300, 300));
    EXPECT_TRUE(same_bits(csamt::division::reciprocal(z), cd(1.0, 0.0) / z)) << text(z);
  }
}

TEST(ComplexPairProduct, MatchesStdComplexToTheBit) {
  namespace pr = csamt::pair;
  std::vector<double> edges;
  // Products of these stay finite, where the complex operator forms exactly
  // (ac - bd, ad + bc).
  for (double m : {0.0, DBL_MIN, 2.0 * DBL_MIN, 1e-150, 0.75, 1.0, 3.0, 1e150}) {
    edges.push_back(m);
    edges.push_back(-m);
  }
  int failures = 0;
  auto check = [&](cd z, cd w) {
    const pr::Pair wv = pr::of(w);
    const cd got = pr::to_cplx(pr::times(pr::of(z), wv, pr::turned(wv)));
    const cd want = z * w;
    if (!same_bits(got, want) && ++failures <= 10) {
      ADD_FAILURE() << text(z) << " * " << text(w) << ": " << text(got) << ", std::complex " << text(want);
    }
  };
  for (double a : edges)
    for (double b : edges)
      for (double c : edges)
        for (double d : edges) check(cd(a, b), cd(c, d));
  RandomReal r;
  for (int i = 0; i < 100000; ++i) check(cd(r(-150, 150), r(-150, 150)), cd(r(-150, 150), r(-150, 150)));
  EXPECT_EQ(failures, 0);
}

// exact() is std::abs; bound() encloses it, is exact (then equal to
// std::abs) where it says so, and stays clear of underflow and overflow;
// settle() gives std::abs.
TEST(Modulus, ExactIsStdAbsAndTheBoundsEncloseIt) {
  namespace md = csamt::modulus;
  int failures = 0;
  auto check = [&](double re, double im) {
    const double m = std::abs(cd(re, im));
    ASSERT_TRUE(same_bits(m, std::hypot(re, im)));
    if (!same_bits(md::exact(re, im), m) && ++failures <= 10) {
      ADD_FAILURE() << "exact" << text(cd(re, im)) << " = " << md::exact(re, im) << ", std::abs " << m;
    }
    if (re == 0.0 && im == 0.0) return;  // bounds are for non-zero elements
    // Where |z| itself is finite, forming the bounds raises no underflow,
    // overflow or invalid operation, which would end a run with the traps armed.
    std::feclearexcept(FE_ALL_EXCEPT);
    md::Bound b = md::bound(re, im);
    if (std::isfinite(m) && std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID) && ++failures <= 10) {
      ADD_FAILURE() << "bound" << text(cd(re, im)) << " raised a floating-point exception";
    }
    const bool encloses = b.lo <= m && m <= b.hi && (!b.exact() || b.lo == m);
    if (!encloses && ++failures <= 10) {
      ADD_FAILURE() << "bound" << text(cd(re, im)) << " = [" << b.lo << ", " << b.hi << "], |z| = " << m;
    }
    md::settle(b, re, im);
    if (!(b.exact() && same_bits(b.lo, m)) && ++failures <= 10) ADD_FAILURE() << "settle" << text(cd(re, im));
  };
  const auto edges = edge_values();
  for (double re : edges)
    for (double im : edges) check(re, im);
  // Equal parts: |z| = sqrt(2) p, the top of the interval, at every scale the
  // bounds are formed for and across their limits at 1e-150 and 1e150.
  for (double p : {1e-300, 1e-151, 1e-150, 2e-150, 1e-20, 1.0, 7.0, 1e20, 5e149, 1e150, 2e150, 1e300}) {
    check(p, p);
    check(-p, p);
    check(p, std::nextafter(p, 0.0));
  }
  RandomReal r;
  for (int i = 0; i < 100000; ++i) check(r(-307, 307), r(-307, 307));
  for (int i = 0; i < 100000; ++i) {
    const double p = r(-160, 160);
    check(p, p * r(-3, 0));
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
