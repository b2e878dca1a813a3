// Scaled-pivoting LU decomposition and substitution solve: pivot choice,
// factors, message lines, untouched input and records, accuracy on complex
// systems, the end of the run when a singular factorisation is solved.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstdlib>
#include <iostream>
#include <cstring>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "linalg/linalg_helpers.hpp"
#include "linalg/lu_factorisation.hpp"
#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"

namespace csamt {
namespace {

using testing_linalg::el;
using testing_linalg::from_rows;

const std::string line1 = " matrix with zero row in decompose.\n";
const std::string line2 = " singular matrix decompose. zero divide in solve.\n";

const cplx sentinel(-777.0, 333.0);
constexpr std::int32_t dsi_sentinel = -99;

// Records filled with a sentinel, so that writes outside the n x n block of
// ul (leading dimension 30) or beyond dsi(n) show up.
LuFactors<30> sentinel_records() {
  LuFactors<30> lu;
  lu.lu.fill(sentinel);
  lu.order.fill(dsi_sentinel);
  return lu;
}

struct UlEntry {
  int i, j;
  cplx value;
};

struct DecompCase {
  const char* name;
  std::vector<cplx> a;
  std::vector<int> dsi;
  std::vector<UlEntry> ul;  // selected entries of ul, exact
  std::string messages;
};

std::vector<DecompCase> decomp_cases() {
  return {
      {"order_one", from_rows({{2.0}}), {1}, {{1, 1, 2.0}}, ""},
      {"identity",
       from_rows({{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}),
       {1, 2, 3},
       {{1, 1, 1.0}, {1, 2, 0.0}, {1, 3, 0.0}, {2, 1, 0.0}, {2, 2, 1.0}, {2, 3, 0.0},
        {3, 1, 0.0}, {3, 2, 0.0}, {3, 3, 1.0}},
       ""},
      // Scaled sizes 0.01 and 1: row 2 pivots although row 1 holds the larger
      // element; row 1 keeps its place in ul with the multiplier 10 in place.
      {"scaled_pivot_beats_largest",
       from_rows({{10.0, 1000.0}, {1.0, 0.5}}),
       {2, 1},
       {{1, 1, 10.0}, {1, 2, 995.0}, {2, 1, 1.0}, {2, 2, 0.5}},
       ""},
      // Equal sizes: the earlier position wins.
      {"tie_keeps_order", from_rows({{1.0, 0.0}, {1.0, 1.0}}), {1, 2},
       {{1, 1, 1.0}, {1, 2, 0.0}, {2, 1, 1.0}, {2, 2, 1.0}}, ""},
      // Modulus, not |re| + |im|: scaled sizes 0.5 and 0.6 (with |re| + |im|
      // they would be 0.7 and 0.6 and row 1 would pivot).
      {"modulus_decides",
       from_rows({{cplx(3.0, 4.0), 10.0}, {6.0, 10.0}}),
       {2, 1},
       {{2, 1, 6.0}, {2, 2, 10.0}, {1, 1, cplx(0.5, 4.0 / 6.0)}},
       ""},
      // Tie at step 1, then a zero last pivot: line 2 once.
      {"singular_last_pivot", from_rows({{1.0, 2.0}, {2.0, 4.0}}), {1, 2},
       {{2, 1, 2.0}, {2, 2, 0.0}}, line2},
      // Zero row: line 1 in the scan, row 2 pivots, the last pivot ul(1, 2) is 0.
      {"zero_row_then_singular", from_rows({{0.0, 0.0}, {1.0, 1.0}}), {2, 1},
       {{1, 2, 0.0}, {2, 1, 1.0}, {2, 2, 1.0}}, line1 + line2},
      // No usable pivot at step 1: the column is skipped, the last pivot is 1.
      {"no_pivot_first_column", from_rows({{0.0, 1.0}, {0.0, 1.0}}), {1, 2},
       {{1, 1, 0.0}, {1, 2, 1.0}, {2, 1, 0.0}, {2, 2, 1.0}}, line2},
      // Two skipped steps, each reported once; the last pivot 3 passes.
      {"two_skipped_steps",
       from_rows({{0.0, 0.0, 1.0}, {0.0, 0.0, 2.0}, {0.0, 0.0, 3.0}}),
       {1, 2, 3},
       {{3, 3, 3.0}},
       line2 + line2},
      // Zero row in the middle of a 3 x 3: it moves behind both pivots.
      {"zero_row_moves_last",
       from_rows({{1.0, 2.0, 3.0}, {0.0, 0.0, 0.0}, {4.0, 5.0, 7.0}}),
       {3, 1, 2},
       {{2, 3, 0.0}},
       line1 + line2},
  };
}

void PrintTo(const DecompCase& c, std::ostream* os) { *os << c.name; }

class DecompTable : public ::testing::TestWithParam<DecompCase> {};

TEST_P(DecompTable, PivotOrderFactorsAndMessages) {
  const DecompCase& c = GetParam();
  const int n = static_cast<int>(c.dsi.size());
  const std::vector<cplx> original = c.a;
  LuFactors<30> lu = sentinel_records();
  std::ostringstream out;

  lu_factor(lu, n, c.a.data(), &out);

  for (int k = 1; k <= n; ++k) EXPECT_EQ(lu.pivot(k), c.dsi[static_cast<std::size_t>(k - 1)]) << "dsi(" << k << ")";
  for (const UlEntry& e : c.ul) EXPECT_EQ(lu.factor(e.i, e.j), e.value) << "ul(" << e.i << ", " << e.j << ")";
  EXPECT_EQ(out.str(), c.messages);

  // The input is bit-for-bit unchanged.
  EXPECT_EQ(std::memcmp(original.data(), c.a.data(), original.size() * sizeof(cplx)), 0);
  // Nothing outside the n x n block of ul and the first n entries of dsi.
  for (int j = 1; j <= 30; ++j) {
    for (int i = 1; i <= 30; ++i) {
      if (i > n || j > n) {
        ASSERT_EQ(lu.factor(i, j), sentinel) << "ul(" << i << ", " << j << ")";
      }
    }
  }
  for (int k = n + 1; k <= 30; ++k) ASSERT_EQ(lu.pivot(k), dsi_sentinel) << "dsi(" << k << ")";
}

INSTANTIATE_TEST_SUITE_P(Decomp, DecompTable, ::testing::ValuesIn(decomp_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Multiplying a row by a constant does not change the pivot order.
TEST(Decomp, PivotOrderIgnoresRowScaling) {
  std::mt19937_64 gen(11);
  for (int trial = 0; trial < 20; ++trial) {
    std::vector<cplx> a = testing_linalg::random_well_conditioned(3, gen);
    LuFactors<30> ref;
    std::ostringstream out;
    lu_factor(ref, 3, a.data(), &out);
    for (int j = 1; j <= 3; ++j) el(a, 3, 2, j) *= 1024.0;  // exact scaling
    for (int j = 1; j <= 3; ++j) el(a, 3, 3, j) *= 0.0009765625;
    LuFactors<30> lu;
    lu_factor(lu, 3, a.data(), &out);
    for (int k = 1; k <= 3; ++k) EXPECT_EQ(lu.pivot(k), ref.pivot(k)) << "trial " << trial;
    EXPECT_EQ(out.str(), "");
  }
}

// A complex 3 x 3 system and random ones: the residual is at rounding level
// and P A = L U holds.
TEST(DecompSolve, ComplexSystemsResidualAtRounding) {
  std::vector<std::vector<cplx>> systems = {
      from_rows({{cplx(1.0, 2.0), cplx(-3.0, 0.5), cplx(0.0, 1.0)},
                 {cplx(4.0, -1.0), cplx(2.0, 2.0), cplx(-1.0, 0.0)},
                 {cplx(0.5, 0.5), cplx(1.0, -4.0), cplx(3.0, 3.0)}}),
  };
  std::mt19937_64 gen(3);
  for (int t = 0; t < 50; ++t) systems.push_back(testing_linalg::random_well_conditioned(3, gen));

  for (const auto& a : systems) {
    const std::vector<cplx> b = {cplx(1.0, -1.0), cplx(0.25, 3.0), cplx(-2.0, 0.5)};
    std::vector<cplx> x(3);
    LuFactors<30> lu;
    std::ostringstream out;
    lu_factor(lu, 3, a.data(), &out);
    lu_solve(lu, 3, b.data(), x.data());
    EXPECT_EQ(out.str(), "");
    double scale = 0.0;
    for (int i = 1; i <= 3; ++i) {
      cplx r = -b[static_cast<std::size_t>(i - 1)];
      for (int j = 1; j <= 3; ++j) {
        r += el(a, 3, i, j) * x[static_cast<std::size_t>(j - 1)];
        scale = std::max(scale, std::abs(el(a, 3, i, j)) * std::abs(x[static_cast<std::size_t>(j - 1)]));
      }
      EXPECT_LT(std::abs(r), 8.0 * 2.2e-16 * std::max(scale, 1.0)) << "row " << i;
    }
    // P A = L U, with L unit lower and U upper as stored in ul.
    for (int k = 1; k <= 3; ++k) {
      for (int j = 1; j <= 3; ++j) {
        cplx lu_kj(0.0, 0.0);
        for (int m = 1; m <= std::min(k, j); ++m) {
          const cplx l = m == k ? cplx(1.0, 0.0) : lu.factor(lu.pivot(k), m);
          lu_kj += l * lu.factor(lu.pivot(m), j);
        }
        EXPECT_LT(std::abs(lu_kj - el(a, 3, lu.pivot(k), j)), 1e-14 * 10.0) << k << "," << j;
      }
    }
  }
}

struct SolveCase {
  const char* name;
  std::vector<cplx> a, b, x;
};

void PrintTo(const SolveCase& c, std::ostream* os) { *os << c.name; }

class SolveTable : public ::testing::TestWithParam<SolveCase> {};

TEST_P(SolveTable, ExactSolutionAndRightHandSideUnchanged) {
  const SolveCase& c = GetParam();
  const int n = static_cast<int>(c.b.size());
  LuFactors<30> lu;
  std::ostringstream out;
  lu_factor(lu, n, c.a.data(), &out);
  const std::vector<cplx> b = c.b;
  std::vector<cplx> x(static_cast<std::size_t>(n), sentinel);
  lu_solve(lu, n, b.data(), x.data());
  for (int i = 0; i < n; ++i) EXPECT_EQ(x[static_cast<std::size_t>(i)], c.x[static_cast<std::size_t>(i)]) << "x(" << i + 1 << ")";
  EXPECT_EQ(std::memcmp(b.data(), c.b.data(), b.size() * sizeof(cplx)), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Solve, SolveTable,
    ::testing::Values(
        // Pivot order 2, 1: forward pass reads b(2) first.
        SolveCase{"permuted", from_rows({{10.0, 1000.0}, {1.0, 0.5}}), {1010.0, 1.5}, {1.0, 1.0}},
        SolveCase{"identity", from_rows({{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}),
                  {cplx(1.0, 2.0), cplx(-3.0, 0.0), cplx(0.0, 0.5)},
                  {cplx(1.0, 2.0), cplx(-3.0, 0.0), cplx(0.0, 0.5)}},
        SolveCase{"order_one", from_rows({{2.0}}), {cplx(4.0, 2.0)}, {cplx(2.0, 1.0)}},
        // Full 3 x 3 permutation: rows 3, 1, 2 pivot in turn.
        SolveCase{"cyclic", from_rows({{0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}}),
                  {cplx(1.0, 0.0), cplx(2.0, 0.0), cplx(3.0, 0.0)},
                  {cplx(3.0, 0.0), cplx(1.0, 0.0), cplx(2.0, 0.0)}}),
    [](const auto& info) { return std::string(info.param.name); });

// A singular factorisation: decomp writes line 2 and returns; solve divides by
// the zero pivot and the run ends through the program's floating-point trap
// (division by zero or invalid operation), the message line before the trap
// line.  Standard output goes to standard error in the child so that the
// order of the two can be matched.
TEST(DecompSolveDeathTest, SingularSystemEndsThroughTrap) {
  const std::vector<cplx> a = from_rows({{1.0, 2.0}, {2.0, 4.0}});
  const std::vector<cplx> b = {1.0, 1.0};
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        arm_traps();
        LuFactors<30> lu;
        std::vector<cplx> x(2);
        lu_factor(lu, 2, a.data(), &std::cout);
        lu_solve(lu, 2, b.data(), x.data());
        std::cout << "solve returned" << std::endl;
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(exit_fp_trap),
      ::testing::ContainsRegex("^ singular matrix decompose\\. zero divide in solve\\.\n"
                               "ieee exception code 20[08], "));
}

TEST(DecompSolve, OrdersOutsideCapacityThrowBeforeTouchingRecords) {
  const std::vector<cplx> a(31 * 31, cplx(1.0, 0.0));
  std::vector<cplx> x(31, sentinel);
  for (int n : {0, -1, 31, 1000}) {
    LuFactors<30> lu = sentinel_records();
    std::ostringstream out;
    EXPECT_THROW(lu_factor(lu, n, a.data(), &out), std::invalid_argument) << n;
    EXPECT_THROW(lu_solve(lu, n, a.data(), x.data()), std::invalid_argument) << n;
    for (const cplx& v : lu.lu) ASSERT_EQ(v, sentinel);
    for (std::int32_t v : lu.order) ASSERT_EQ(v, dsi_sentinel);
    for (const cplx& v : x) ASSERT_EQ(v, sentinel);
    EXPECT_EQ(out.str(), "");
  }
}

// The largest order uses the full 30 x 30 block of ul.
TEST(DecompSolve, LargestOrder) {
  constexpr int n = 30;
  std::mt19937_64 gen(30);
  const std::vector<cplx> a = testing_linalg::random_well_conditioned(n, gen);
  std::vector<cplx> b(n), x(n);
  for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(i)] = cplx(i + 1.0, -i);
  LuFactors<30> lu;
  std::ostringstream out;
  lu_factor(lu, n, a.data(), &out);
  lu_solve(lu, n, b.data(), x.data());
  for (int i = 1; i <= n; ++i) {
    cplx r = -b[static_cast<std::size_t>(i - 1)];
    for (int j = 1; j <= n; ++j) r += el(a, n, i, j) * x[static_cast<std::size_t>(j - 1)];
    EXPECT_LT(std::abs(r), 1e-12) << "row " << i;
  }
}

TEST(Sing, WritesTheTwoLinesAndRejectsOtherCodes) {
  std::ostringstream out;
  write_solver_message(2, out);
  write_solver_message(1, out);
  EXPECT_EQ(out.str(), line2 + line1);
  EXPECT_THROW(write_solver_message(3, out), std::invalid_argument);
  EXPECT_EQ(out.str(), line2 + line1);
}

}  // namespace
}  // namespace csamt
