// Gauss-Jordan inverse: exact small cases (pivot choice, ties, interchanges
// undone), accuracy on random complex matrices, SingularMatrixError on a small
// pivot, and orders outside capacity.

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
};

std::vector<GaussJordanCase> gauss_jordan_cases() {
  return {
      // First pivot in column 2 (modulus 2 against 1): one interchange undone.
      {"pivot_in_second_column", from_rows({{1.0, 2.0}, {3.0, 4.0}}),
       from_rows({{-2.0, 1.0}, {1.5, -0.5}})},
      // Equal moduli: the first column wins, no interchange.
      {"tie_first_column", from_rows({{1.0, 1.0}, {1.0, -1.0}}),
       from_rows({{0.5, 0.5}, {0.5, -0.5}})},
      // Equal moduli 3 and 3 in row 1: with the first column as pivot the
      // result is exact except ainv(2, 1), which is -1/6 correctly rounded;
      // pivoting on the second column would round it one unit higher.
      {"tie_decides_rounding", from_rows({{3.0, 3.0}, {1.0, 3.0}}),
       from_rows({{0.5, -0.5}, {-1.0 / 6.0, 0.5}})},
      {"swap", from_rows({{0.0, 1.0}, {1.0, 0.0}}), from_rows({{0.0, 1.0}, {1.0, 0.0}})},
      // Two interchanges: an even permutation.
      {"cyclic_permutation", from_rows({{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}}),
       from_rows({{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}})},
      {"identity_4",
       from_rows({{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}),
       from_rows({{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}})},
      {"order_one_imaginary", from_rows({{cplx(0.0, 2.0)}}), from_rows({{cplx(0.0, -0.5)}})},
  };
}

void PrintTo(const GaussJordanCase& c, std::ostream* os) { *os << c.name; }

class GaussJordanTable : public ::testing::TestWithParam<GaussJordanCase> {};

// Values compared with ==, so that -0 and 0 agree but any rounding shows.
TEST_P(GaussJordanTable, InverseAndInputUnchanged) {
  const GaussJordanCase& c = GetParam();
  const int n = static_cast<int>(std::lround(std::sqrt(static_cast<double>(c.a.size()))));
  const std::vector<cplx> a = c.a;
  std::vector<cplx> ainv(a.size(), cplx(-7.0, 7.0));
  gauss_jordan_inverse(a.data(), ainv.data(), n);
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) {
      EXPECT_EQ(el(ainv, n, i, j), el(c.inverse, n, i, j)) << "ainv(" << i << ", " << j << ")";
    }
  }
  EXPECT_EQ(std::memcmp(a.data(), c.a.data(), a.size() * sizeof(cplx)), 0);
}

INSTANTIATE_TEST_SUITE_P(GaussJordanInverse, GaussJordanTable, ::testing::ValuesIn(gauss_jordan_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Random well-conditioned complex matrices of the orders the propagation
// uses, and of the largest order taken: A inv(A) = I to rounding.
TEST(GaussJordanInverse, RandomComplexMatricesInverse) {
  std::mt19937_64 gen(2024);
  for (int n : {4, 6, 10}) {
    for (int trial = 0; trial < 40; ++trial) {
      const std::vector<cplx> a = testing_linalg::random_well_conditioned(n, gen);
      const std::vector<cplx> copy = a;
      std::vector<cplx> ainv(a.size());
      gauss_jordan_inverse(a.data(), ainv.data(), n);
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
    }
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
    if (c.singular) {
      EXPECT_THROW(gauss_jordan_inverse(c.a.data(), ainv.data(), n), csamt1d::SingularMatrixError) << c.name;
      try {
        gauss_jordan_inverse(c.a.data(), ainv.data(), n);
        ADD_FAILURE() << c.name << ": no error";
      } catch (const csamt1d::NumericalError& e) {
        EXPECT_NE(std::string(e.what()).find("singular"), std::string::npos) << e.what();
      }
    } else {
      EXPECT_NO_THROW(gauss_jordan_inverse(c.a.data(), ainv.data(), n)) << c.name;
    }
  }
}

// Exactly at the tolerance the pivot is accepted (the test is strict).
TEST(GaussJordanInverse, PivotAtToleranceIsAccepted) {
  const std::vector<cplx> a = {1.0e-15};
  std::vector<cplx> ainv(1);
  gauss_jordan_inverse(a.data(), ainv.data(), 1);
  EXPECT_EQ(ainv[0], cplx(1.0, 0.0) / cplx(1.0e-15, 0.0));
}

TEST(GaussJordanInverse, OrdersOutsideCapacityThrowBeforeTouchingOutput) {
  const std::vector<cplx> a(121, cplx(1.0, 0.0));
  for (int n : {0, -3, 11}) {
    std::vector<cplx> ainv(121, cplx(-7.0, 7.0));
    EXPECT_THROW(gauss_jordan_inverse(a.data(), ainv.data(), n), std::invalid_argument) << n;
    for (const cplx& v : ainv) ASSERT_EQ(v, cplx(-7.0, 7.0));
  }
}

}  // namespace
}  // namespace csamt
