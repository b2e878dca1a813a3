// J_0 .. J_N at one argument (transform::bessel_jn_orders): the upward
// recurrence below x, Miller's downward recurrence above, and the zeros where
// the values leave the normal range.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "transform/bessel.hpp"

namespace {

using csamt::transform::bessel_jn_orders;

std::vector<double> orders_at(double x, int n_max) {
  std::vector<double> j(static_cast<std::size_t>(n_max + 1));
  bessel_jn_orders(x, j);
  return j;
}

struct Reference {
  int n;
  double j, scale;  // J_n(x); its modulus where n < x, |J_n| elsewhere
};

// tests/transform/bessel_orders_reference.txt (mpmath at 40 digits, written
// by tools/transform/bessel_orders_reference.py), by argument.
std::map<double, std::vector<Reference>> reference_table() {
  std::ifstream in(std::string(CSAMT_TEST_DIR) + "/bessel_orders_reference.txt");
  std::map<double, std::vector<Reference>> out;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream s(line);
    std::string x, n, j, scale;
    s >> x >> n >> j >> scale;
    out[std::strtod(x.c_str(), nullptr)].push_back(
        {std::atoi(n.c_str()), std::strtod(j.c_str(), nullptr), std::strtod(scale.c_str(), nullptr)});
  }
  return out;
}

// Against mpmath for x = 1e-3 .. 1e5 and n = 0 .. 320 (both recurrences, x on
// both sides of n = 50, 120, 320, where the method switches with N), with N
// from 0 to 320: within 1e-14 of the modulus (of |J_n| where n >= x), so also
// next to the zeros of J_n and at J_n down to 1e-200; below that the values
// are zero.  The C++ library's cyl_bessel_j errs there by up to 6e-12 of the
// modulus (and by 1e5 at x = 1000.5, n = 320).
TEST(BesselOrders, AgreeWithMpmathOverArgumentsAndOrders) {
  const auto table = reference_table();
  ASSERT_GT(table.size(), 40u);
  double worst = 0.0;
  for (const auto& [x, rows] : table) {
    for (int n_max : {0, 1, 8, 63, 320}) {
      const std::vector<double> j = orders_at(x, n_max);
      for (const Reference& r : rows) {
        if (r.n > n_max) continue;
        const double e = std::fabs(j[static_cast<std::size_t>(r.n)] - r.j);
        EXPECT_LE(e, 1e-14 * r.scale + 1e-200) << "x = " << x << ", n = " << r.n << " of " << n_max;
        if (std::fabs(r.j) >= 1e-200) worst = std::max(worst, e / r.scale);
      }
    }
  }
  EXPECT_LT(worst, 1e-14);
}

// A dense sampling of x = 1e-3 .. 1e5 against the C++ library (cyl_bessel_j,
// and cyl_neumann for the modulus where n < x), at its own accuracy (up to
// 2e-11 of the modulus just below x = 1000, 6e-12 elsewhere): catches a start of Miller's recurrence or a switch that fails
// between the tabulated arguments.  Left out: 1000 < x < 4500, where the
// library takes its asymptotic expansion at every order and errs by up to 1e5
// at n = 320 (by 1e-10 at x = 3000).
TEST(BesselOrders, AgreeWithTheStandardLibraryOnADenseSampling) {
  double worst = 0.0, at_x = 0.0;
  int at_n = 0;
  for (double x = 1e-3; x < 1e5; x *= 1.0173) {
    if (x > 1000.0 && x < 4500.0) continue;
    const std::vector<double> j = orders_at(x, 320);
    for (int n = 0; n <= 320; n += 3) {
      const double ref = std::cyl_bessel_j(static_cast<double>(n), x);
      if (std::fabs(ref) < 1e-200) continue;
      const double scale = n < x ? std::hypot(ref, std::cyl_neumann(static_cast<double>(n), x)) : std::fabs(ref);
      const double e = std::fabs(j[static_cast<std::size_t>(n)] - ref) / scale;
      if (e > worst) worst = e, at_x = x, at_n = n;
    }
  }
  EXPECT_LT(worst, 3e-11) << "at x = " << at_x << ", n = " << at_n;
}

// Over x = 0, 1e-300 .. 1e7 and every N to 320: no floating-point exception
// (no value below the normal range is formed), every value finite, J_0(0) = 1
// and J_n(0) = 0, and the orders whose J_n lies below 1e-200 exactly zero
// (at x = 1e-3: J_44 = 2.1e-200 kept, J_45 = 2.4e-205 zero).
TEST(BesselOrders, RaiseNoFloatingPointExceptionAndZeroWhatLeavesTheRange) {
  std::feclearexcept(FE_ALL_EXCEPT);
  bool finite = true;
  std::vector<double> xs = {0.0, 1e-300, 1e-250, 2e-200, 1e-160, 1e-100, 1e-30};
  for (double x = 1e-8; x < 1e7; x *= 1.9) xs.push_back(x);
  for (double x : xs)
    for (int n_max = 0; n_max <= 320; n_max += (n_max < 10 ? 1 : 37)) {
      const std::vector<double> j = orders_at(x, n_max);
      for (double v : j) finite = finite && std::isfinite(v);
    }
  EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
  EXPECT_TRUE(finite);
  const std::vector<double> at0 = orders_at(0.0, 5);
  EXPECT_EQ(at0[0], 1.0);
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(at0[static_cast<std::size_t>(n)], 0.0);
  const std::vector<double> small = orders_at(1e-3, 320);
  EXPECT_NEAR(small[44] / 2.13836009398456481e-200, 1.0, 1e-14);
  for (int n = 45; n <= 320; ++n) EXPECT_EQ(small[static_cast<std::size_t>(n)], 0.0) << n;
  const std::vector<double> tiny = orders_at(1e-160, 3);  // J_1 = 5e-161 kept, J_2 below the bound
  EXPECT_EQ(tiny[0], 1.0);
  EXPECT_NEAR(tiny[1] / 5e-161, 1.0, 1e-15);
  EXPECT_EQ(tiny[2], 0.0);
}

}  // namespace
