// The pivot-search modulus bounds against std::abs and std::hypot over the
// whole exponent range (complex division and pair products are checked in
// arithmetic_helpers_test.cpp).  Random operands span the whole exponent range with mixed signs;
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

// bound() encloses std::abs, is exact (then equal to std::abs) where it says
// so, and stays clear of underflow and overflow; settle() gives std::abs.
TEST(Modulus, BoundsEncloseStdAbsOverTheWholeRange) {
  namespace md = csamt::modulus;
  int failures = 0;
  auto check = [&](double re, double im) {
    const double m = std::abs(cd(re, im));
    ASSERT_TRUE(same_bits(m, std::hypot(re, im)));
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
