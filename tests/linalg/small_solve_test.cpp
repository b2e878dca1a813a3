// The fixed-order solve with several right-hand sides: backward residuals at
// rounding level on systems that need the row interchanges and the row
// scaling (a plain elimination would fail them), both ways of forming the
// multipliers, and the refusal of a zero row or a singular column.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "common/complex.hpp"
#include "linalg/small_solve.hpp"

namespace csamt {
namespace {

constexpr double eps = std::numeric_limits<double>::epsilon();

// max_i |(a x - b)_i| / (sum_k |a_ik| |x_k| + |b_i|) over all columns: the
// componentwise backward error of x.
template <int N, int K>
double backward_error(const CMat<N>& a, const CMat<N, K>& x, const CMat<N, K>& b) {
  double worst = 0.0;
  for (int c = 1; c <= K; ++c)
    for (int i = 1; i <= N; ++i) {
      cplx s = -b(i, c);
      double size = std::abs(b(i, c));
      for (int k = 1; k <= N; ++k) {
        s += a(i, k) * x(k, c);
        size += std::abs(a(i, k)) * std::abs(x(k, c));
      }
      worst = std::max(worst, std::abs(s) / size);
    }
  return worst;
}

template <int N, int K, bool Divide>
void expect_solves(const CMat<N>& a, const CMat<N, K>& b, double bound, const char* what) {
  CMat<N, K> x;
  ASSERT_TRUE((small::solve<N, K, Divide>(a, b, x))) << what;
  EXPECT_LT(backward_error(a, x, b), bound) << what << (Divide ? " (dividing)" : " (reciprocal)");
}

TEST(SmallSolve, BackwardStableWhereInterchangesAndScalingAreNeeded) {
  // A zero leading element: the first pivot must come from another row.
  CMat<3> zero_lead;
  zero_lead(1, 1) = 0.0;           zero_lead(1, 2) = cplx(1, 2);   zero_lead(1, 3) = 3.0;
  zero_lead(2, 1) = cplx(0, 1);    zero_lead(2, 2) = 2.0;          zero_lead(2, 3) = cplx(-1, 1);
  zero_lead(3, 1) = cplx(2, -1);   zero_lead(3, 2) = 1.0;          zero_lead(3, 3) = 0.5;
  // Rows of sizes 1e-30, 1 and 1e30: no element may underflow or lose its
  // row's digits on the way.
  CMat<3> graded;
  graded(1, 1) = 1e-30;            graded(1, 2) = cplx(0, 1e-31);  graded(1, 3) = 2e-31;
  graded(2, 1) = cplx(1e-3, 0);    graded(2, 2) = 1.0;             graded(2, 3) = cplx(0.5, -0.5);
  graded(3, 1) = cplx(1e27, 1e27); graded(3, 2) = cplx(0, 1e30);   graded(3, 3) = 3e30;
  CMat<3, 3> b3;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) b3(i, j) = cplx(i + 2 * j, j - i);
  expect_solves<3, 3, false>(zero_lead, b3, 8 * eps, "zero leading element");
  expect_solves<3, 3, true>(zero_lead, b3, 8 * eps, "zero leading element");
  expect_solves<3, 3, false>(graded, b3, 8 * eps, "graded rows");
  expect_solves<3, 3, true>(graded, b3, 8 * eps, "graded rows");
  // A row with one huge element: pivoting by size alone takes its 2 over the
  // other row's 1 and rounds x1 away (x = (1, 1) comes out (0, 1)); by size
  // relative to the row, the second row is the pivot row.
  CMat<2> badly_scaled;
  badly_scaled(1, 1) = 2.0;
  badly_scaled(1, 2) = 1e20;
  badly_scaled(2, 1) = 1.0;
  badly_scaled(2, 2) = 1.0;
  CMat<2, 1> b2;
  b2(1, 1) = 1e20 + 2.0;
  b2(2, 1) = 2.0;
  expect_solves<2, 1, false>(badly_scaled, b2, 8 * eps, "one huge element");
  expect_solves<2, 1, true>(badly_scaled, b2, 8 * eps, "one huge element");

  // Random complex systems of both orders used.
  std::mt19937_64 gen(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 200; ++trial) {
    CMat<2> a2;
    CMat<2, 2> b2;
    CMat<3> a;
    CMat<3, 1> b1;
    for (auto& z : a2.a) z = cplx(u(gen), u(gen));
    for (auto& z : b2.a) z = cplx(u(gen), u(gen));
    for (auto& z : a.a) z = cplx(u(gen), u(gen));
    for (auto& z : b1.a) z = cplx(u(gen), u(gen));
    expect_solves<2, 2, false>(a2, b2, 8 * eps, "random 2 x 2");
    expect_solves<3, 1, true>(a, b1, 16 * eps, "random 3 x 3");
  }
}

TEST(SmallSolve, RefusesAZeroRowOrASingularColumn) {
  CMat<2, 1> b;
  b(1, 1) = 1.0;
  b(2, 1) = 2.0;
  CMat<2, 1> x;
  CMat<2> zero_row;
  zero_row(1, 1) = 1.0;
  zero_row(1, 2) = 2.0;
  EXPECT_FALSE((small::solve<2, 1>(zero_row, b, x)));
  CMat<2> rank_one;  // second column twice the first: no pivot left in it
  rank_one(1, 1) = cplx(1, 1);
  rank_one(2, 1) = cplx(0, 2);
  rank_one(1, 2) = cplx(2, 2);
  rank_one(2, 2) = cplx(0, 4);
  EXPECT_FALSE((small::solve<2, 1>(rank_one, b, x)));
  CMat<2> nan_column;
  nan_column(1, 1) = std::numeric_limits<double>::quiet_NaN();
  nan_column(2, 1) = std::numeric_limits<double>::quiet_NaN();
  nan_column(1, 2) = 1.0;
  nan_column(2, 2) = 2.0;
  EXPECT_FALSE((small::solve<2, 1>(nan_column, b, x)));
}

}  // namespace
}  // namespace csamt
