// Gauss-Jordan inverse: exact small cases (pivot choice, ties, interchanges
// undone with the determinant's sign), accuracy on random complex matrices
// against the LU determinant, SingularMatrixError on a small pivot, and orders
// outside capacity.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "linalg/linalg_helpers.hpp"
#include "linalg/lu_factorisation.hpp"
#include "csamt1d/errors.hpp"
#include "linalg/gauss_jordan_inverse.hpp"

namespace csamt {
namespace {

using testing_linalg::el;
using testing_linalg::from_rows;

struct GaussJordanCase {
  const char* name;
  std::vector<cplx> a;
  std::vector<cplx> inverse;
  cplx det;
};

std::vector<GaussJordanCase> gauss_jordan_cases() {
  return {
      // First pivot in column 2 (modulus 2 against 1): one interchange undone.
      {"pivot_in_second_column", from_rows({{1.0, 2.0}, {3.0, 4.0}}),
       from_rows({{-2.0, 1.0}, {1.5, -0.5}}), -2.0},
      // Equal moduli: the first column wins, no interchange.
      {"tie_first_column", from_rows({{1.0, 1.0}, {1.0, -1.0}}),
       from_rows({{0.5, 0.5}, {0.5, -0.5}}), -2.0},
      // Equal moduli 3 and 3 in row 1: with the first column as pivot the
      // result is exact except ainv(2, 1), which is -1/6 correctly rounded;
      // pivoting on the second column would round it one unit higher.
      {"tie_decides_rounding", from_rows({{3.0, 3.0}, {1.0, 3.0}}),
       from_rows({{0.5, -0.5}, {-1.0 / 6.0, 0.5}}), 6.0},
      {"swap", from_rows({{0.0, 1.0}, {1.0, 0.0}}), from_rows({{0.0, 1.0}, {1.0, 0.0}}), -1.0},
      // Two interchanges: an even permutation.
      {"cyclic_permutation", from_rows({{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}),
       from_rows({{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}}), 1.0},
      {"identity_4",
       from_rows({{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}),
       from_rows({{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}),
       1.0},
      {"order_one_imaginary", from_rows({{cplx(0.0, 2.0)}}), from_rows({{cplx(0.0, -0.5)}}),
       cplx(0.0, 2.0)},
  };
}

void PrintTo(const GaussJordanCase& c, std::ostream* os) { *os << c.name; }

class GaussJordanTable : public ::testing::TestWithParam<GaussJordanCase> {};

// Values compared with ==, so that -0 and 0 agree but any rounding shows.
TEST_P(GaussJordanTable, InverseDeterminantAndInputUnchanged) {
  const GaussJordanCase& c = GetParam();
  const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(c.a.size()))));
  const std::vector<cplx> a = c.a;
  std::vector<cplx> ainv(a.size(), cplx(-7.0, 7.0));
  cplx d(-7.0, 7.0);
  gauss_jordan_inverse(a.data(), ainv.data(), n, d);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(el(ainv, n, i, j), el(c.inverse, n, i, j)) << "ainv(" << i << ", " << j << ")";
    }
  }
  EXPECT_EQ(d, c.det);
  EXPECT_EQ(std::memcmp(a.data(), c.a.data(), a.size() * sizeof(cplx)), 0);
}

INSTANTIATE_TEST_SUITE_P(GaussJordanInverse, GaussJordanTable, ::testing::ValuesIn(gauss_jordan_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Random well-conditioned complex matrices of the orders the propagation
// uses: A inv(A) = I to rounding, and d agrees with the determinant formed
// from the LU factors.
TEST(GaussJordanInverse, RandomComplexMatricesInverseAndDeterminant) {
  std::mt19937_64 gen(2024);
  for (int n : {4, 6, 10}) {
    for (int trial = 0; trial < 40; ++trial) {
      const std::vector<cplx> a = testing_linalg::random_well_conditioned(n, gen);
      const std::vector<cplx> copy = a;
      std::vector<cplx> ainv(a.size());
      cplx d;
      gauss_jordan_inverse(a.data(), ainv.data(), n, d);
      ASSERT_EQ(std::memcmp(a.data(), copy.data(), a.size() * sizeof(cplx)), 0);

      double worst = 0.0;
      for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= n; ++j) {
          cplx s = i == j ? cplx(-1.0, 0.0) : cplx(0.0, 0.0);
          for (int m = 1; m <= n; ++m) s += el(a, n, i, m) * el(ainv, n, m, j);
          worst = std::max(worst, std::abs(s));
        }
      }
      EXPECT_LT(worst, 64.0 * 2.2e-16 * n) << "n " << n << " trial " << trial;

      LuFactors<30> lu;
      std::ostringstream out;
      lu_factor(lu, n, a.data(), &out);
      const cplx det_lu = testing_linalg::lu_determinant(lu, n);
      EXPECT_LT(std::abs(d - det_lu), 1e-13 * n * std::abs(det_lu)) << "n " << n << " trial " << trial;
      EXPECT_EQ(out.str(), "");
    }
  }
}

// The layered-earth response inverts its mode matrices without forming the
// determinant; the inverse must be the same bits as the inverse with the determinant, for the table
// cases and for random matrices that are sparse the way mode matrices are
// (exact zeros and ones among the entries).
TEST(GaussJordanInverse, InverseWithoutDeterminantIsBitIdentical) {
  std::vector<std::vector<cplx>> cases;
  for (const GaussJordanCase& c : gauss_jordan_cases()) cases.push_back(c.a);
  std::mt19937_64 gen(77);
  std::uniform_int_distribution<int> kind(0, 3);
  for (int n : {4, 6}) {
    for (int trial = 0; trial < 200; ++trial) {
      std::vector<cplx> a = testing_linalg::random_well_conditioned(n, gen);
      for (cplx& z : a) {
        const int k = kind(gen);
        if (k == 0) z = 0.0;
        if (k == 1) z = 1.0;
      }
      for (int i = 1; i <= n; ++i) a[static_cast<std::size_t>((i - 1) * (n + 1))] += cplx(4.0, 1.0);
      cases.push_back(a);
    }
  }
  for (const std::vector<cplx>& a : cases) {
    const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(a.size()))));
    std::vector<cplx> with_d(a.size()), without_d(a.size());
    cplx d;
    gauss_jordan_inverse(a.data(), with_d.data(), n, d);
    gauss_jordan_inverse(a.data(), without_d.data(), n);
    ASSERT_EQ(std::memcmp(with_d.data(), without_d.data(), a.size() * sizeof(cplx)), 0) << "order " << n;
  }
}

// A pivot of modulus below 1e-15 (absolute) throws SingularMatrixError, a
// NumericalError: the library reports it and the caller goes on.  A pivot of
// exactly 1e-15 is accepted.
TEST(GaussJordanInverse, PivotBelowTheToleranceThrowsSingularMatrixError) {
  const struct {
    const char* name;
    std::vector<cplx> a;
    bool singular;
  } cases[] = {
      {"tiny_scalar", from_rows({{1.0e-16}}), true},
      // Diagonal and invertible, but the second pivot is below the absolute tolerance.
      {"tiny_second_pivot", from_rows({{1.0, 0.0}, {0.0, 1.0e-16}}), true},
      {"singular", from_rows({{1.0, 2.0}, {2.0, 4.0}}), true},
      {"zero_row", from_rows({{1.0, 2.0}, {0.0, 0.0}}), true},
      // |(6e-16, 8e-16)| = 1e-15: the bounds leave it open, the formed modulus decides.
      {"pivot_at_tolerance", from_rows({{1.0, 0.0}, {0.0, cplx(6.0e-16, 8.0e-16)}}), false},
      {"pivot_at_tolerance_real", from_rows({{1.0e-15}}), false},
  };
  for (const auto& c : cases) {
    const int n = c.a.size() == 1 ? 1 : 2;
    std::vector<cplx> ainv(c.a.size());
    cplx d;
    if (c.singular) {
      EXPECT_THROW(gauss_jordan_inverse(c.a.data(), ainv.data(), n, d), csamt1d::SingularMatrixError) << c.name;
      try {
        gauss_jordan_inverse(c.a.data(), ainv.data(), n);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const csamt1d::NumericalError& e) {
        EXPECT_NE(std::string(e.what()).find("singular"), std::string::npos) << e.what();
      }
    } else {
      EXPECT_NO_THROW(gauss_jordan_inverse(c.a.data(), ainv.data(), n, d)) << c.name;
    }
  }
}

// Exactly at the tolerance the pivot is accepted (the test is strict).
TEST(GaussJordanInverse, PivotAtToleranceIsAccepted) {
  const std::vector<cplx> a = {1.0e-15};
  std::vector<cplx> ainv(1);
  cplx d;
  gauss_jordan_inverse(a.data(), ainv.data(), 1, d);
  EXPECT_EQ(d, cplx(1.0e-15, 0.0));
  EXPECT_EQ(ainv[0], cplx(1.0, 0.0) / cplx(1.0e-15, 0.0));
}

TEST(GaussJordanInverse, OrdersOutsideCapacityThrowBeforeTouchingOutput) {
  const std::vector<cplx> a(121, cplx(1.0, 0.0));
  for (int n : {0, -3, 11}) {
    std::vector<cplx> ainv(121, cplx(-7.0, 7.0));
    cplx d(-7.0, 7.0);
    EXPECT_THROW(gauss_jordan_inverse(a.data(), ainv.data(), n, d), std::invalid_argument) << n;
    for (const cplx& v : ainv) ASSERT_EQ(v, cplx(-7.0, 7.0));
    EXPECT_EQ(d, cplx(-7.0, 7.0));
  }
}

}  // namespace
}  // namespace csamt
