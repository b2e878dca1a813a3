// Floating-point traps: the line, what is on disk before it, the status, and
// that inexact results go through.
#include "io/trap_hold.hpp"
#include "runtime/traps.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <thread>

#include "driver/support.hpp"
#include "runtime/fatal.hpp"

namespace csamt {
namespace {

using testing_support::flush_before_fork;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::stdout_to;

// The operands and the sink are volatile so that each operation runs, and can trap, at run time;
// with plain constants the compiler could fold it or drop the unused result.
volatile double v_zero = 0.0;
volatile double v_one = 1.0;
volatile double v_tiny = 1e-300;
volatile double v_huge = 1e300;
volatile double v_sink = 0.0;

void divide_by_zero() { v_sink = v_one / v_zero; }
// The product 1e-600 lies far below the smallest subnormal double, about 4.9e-324; in the same way
// the 1e600 of overflow() exceeds the largest, about 1.8e308.
void underflow() { v_sink = v_tiny * v_tiny; }
void overflow() { v_sink = v_huge * v_huge; }
// Zero over zero raises invalid; division by zero needs a nonzero finite numerator, as in
// divide_by_zero().
void invalid() { v_sink = v_zero / v_zero; }
void inexact() { v_sink = v_one / 3.0; }

// The kind is padded to 16 columns and the pc right-aligned in five. 99999 is the largest pc that
// fits; 100000 turns into five asterisks, so the line keeps its 52 characters.
TEST(TrapLine, Columns) {
  EXPECT_EQ(trap_line(204, 123456789), "ieee exception code 204, underflow       ,at pc*****");
  EXPECT_EQ(trap_line(200, 1234), "ieee exception code 200, division by zero,at pc 1234");
  EXPECT_EQ(trap_line(208, 99999), "ieee exception code 208, invalid         ,at pc99999");
  EXPECT_EQ(trap_line(212, 100000), "ieee exception code 212, overflow        ,at pc*****");
  const std::string line = trap_line(212, 7);
  ASSERT_EQ(line.size(), 52u);
  EXPECT_EQ(line.substr(20, 3), "212");
  EXPECT_EQ(line.substr(25, 16), "overflow        ");
  EXPECT_EQ(line.substr(42, 5), "at pc");
  EXPECT_EQ(line.substr(47, 5), "    7");
}

struct TrapCase {
  const char* name;
  void (*provoke)();
  const char* line;
};

class TrapKinds : public ::testing::TestWithParam<TrapCase> {};

// The child writes to standard output and to a registered report file without
// flushing, then traps.  Both must be complete and in order, the trap line last.
TEST_P(TrapKinds, LineAfterEverythingWrittenAndStatus5) {
  const TrapCase& c = GetParam();
  ScratchDir dir;
  const auto out = dir / "stdout";
  const auto report = dir / "result.out";
  flush_before_fork();
  // The statement runs in a child process, so the parent learns of it only through the exit
  // status, standard error and the files. If the trap did not fire, the child would leave with
  // status 0 and fail the match.
  EXPECT_EXIT(
      {
        stdout_to(out);
        std::ofstream rep(report);
        fatal::register_stream(rep);
        arm_traps();
        std::cout << "first record\n";
        rep << "report line 1\n";
        std::printf("second record\n");
        rep << "report line 2\n";
        c.provoke();
        std::cout << "not reached\n";
        std::exit(0);
      },
      ::testing::ExitedWithCode(exit_fp_trap), "");
  // Comparing the whole file checks the order of the cout and printf records as well, and that
  // nothing follows the trap line. The pc is asterisks because a real code address needs more than
  // five digits.
  EXPECT_EQ(read_file(out), std::string("first record\nsecond record\n") + c.line + "\n");
  EXPECT_EQ(read_file(report), "report line 1\nreport line 2\n");
}

INSTANTIATE_TEST_SUITE_P(
    AllFour, TrapKinds,
    ::testing::Values(TrapCase{"division", divide_by_zero, "ieee exception code 200, division by zero,at pc*****"},
                      TrapCase{"underflow", underflow, "ieee exception code 204, underflow       ,at pc*****"},
                      TrapCase{"invalid", invalid, "ieee exception code 208, invalid         ,at pc*****"},
                      TrapCase{"overflow", overflow, "ieee exception code 212, overflow        ,at pc*****"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Traps, InexactDoesNotTrap) {
  ScratchDir dir;
  const auto out = dir / "stdout";
  flush_before_fork();
  EXPECT_EXIT(
      {
        stdout_to(out);
        arm_traps();
        inexact();
        std::cout << "went on\n";
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_EQ(read_file(out), "went on\n");
}

// The where text is matched on standard error as a regular expression, hence the escaped
// parentheses.
TEST(Traps, WorkerThreadArmsItsOwnEnvironmentAndNamesWhatItEvaluates) {
  ScratchDir dir;
  const auto out = dir / "stdout";
  flush_before_fork();
  EXPECT_EXIT(
      {
        stdout_to(out);
        install_trap_handler();
        std::thread worker([] {
          // Only the worker arms traps in this child. Without this call the division would yield
          // infinity, the worker would return and the child would exit with status 0.
          arm_traps_on_this_thread();
          fatal::set_where("receiver 3 at (100, 0) m, 10 Hz");
          std::cout << "worker started\n";
          divide_by_zero();
        });
        worker.join();
        std::exit(0);
      },
      ::testing::ExitedWithCode(exit_fp_trap), "while evaluating receiver 3 at \\(100, 0\\) m, 10 Hz");
  EXPECT_EQ(read_file(out), "worker started\nieee exception code 200, division by zero,at pc*****\n");
}

// Two overflows tell the cases apart: "held" is printed only if the first passes under the hold,
// and the trap status comes only if the second, after the hold's scope has closed, traps.
TEST(Traps, HoldKeepsTrapsOffInsideAndRestoresThemAfter) {
  ScratchDir dir;
  flush_before_fork();
  EXPECT_EXIT(
      {
        stdout_to(dir / "stdout");
        arm_traps();
        {
          TrapHold hold;
          overflow();
        }
        std::fprintf(stderr, "held\n");
        overflow();
        std::exit(0);
      },
      ::testing::ExitedWithCode(exit_fp_trap), "held");
}

}  // namespace
}  // namespace csamt
