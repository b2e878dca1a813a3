// The survey's pool: its workers trap floating-point exceptions and recover
// from them (the trap recorded for the evaluation it struck, the worker going
// on), a StopAtFailure ends the run incomplete, and progress counts tasks.
#include <gtest/gtest.h>

#include <atomic>
#include <cfenv>
#include <vector>

#include "runtime/trap_recovery.hpp"
#include "runtime/traps.hpp"
#include "survey/evaluation_pool.hpp"

namespace {

using csamt::survey::run_on_pool;

volatile double zero = 0.0;

TEST(EvaluationPool, WorkersRecoverFromTrapsAndGoOn) {
  if (!csamt::trap_recovery_supported()) GTEST_SKIP() << "trap recovery needs x86-64";
  csamt::install_trap_handler();
  std::vector<int> codes(40, -1);
  const auto r = run_on_pool(
      codes.size(), 3,
      [&](std::size_t i) {
        volatile double x = 1.0;
        if (i % 7 == 3) x = x / zero;  // division by zero: trapped, masked, recorded
        codes[i] = csamt::take_recorded_trap().code;
      },
      {}, codes.size());
  EXPECT_TRUE(r.complete);
  EXPECT_EQ(r.tasks, codes.size());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    EXPECT_EQ(codes[i] != 0, i % 7 == 3) << i;
    if (i % 7 == 3) {
      EXPECT_EQ(codes[i], csamt::trap_division) << i;
    }
  }
  EXPECT_GE(csamt::survey::default_threads(), 1u);
}

TEST(EvaluationPool, StopAtFailureEndsTheRunIncomplete) {
  std::atomic<int> ran{0};
  std::size_t last = 0;
  const auto r = run_on_pool(
      1000, 1,
      [&](std::size_t i) {
        ++ran;
        if (i == 20) throw csamt::survey::StopAtFailure{};
      },
      [&](std::size_t done, std::size_t total) {
        EXPECT_EQ(total, 1000u);
        last = done;
      },
      1000);
  EXPECT_FALSE(r.complete);
  EXPECT_EQ(ran.load(), 21);
  EXPECT_EQ(r.tasks, 20u);  // the stopping task counts as not run
  EXPECT_EQ(last, 20u);
}

}  // namespace
