// Traps turned into per-evaluation failures on a worker thread: the first trap
// of each computation recorded with its kind, the computation carried on to
// its end with IEEE default values, the traps armed again for the next one;
// and on threads without recovery, several traps at once still give one
// report.
#include "runtime/trap_recovery.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "driver/support.hpp"
#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"

namespace csamt {
namespace {

using testing_support::flush_before_fork;
using testing_support::read_file;
using testing_support::ScratchDir;
using testing_support::stdout_to;

volatile double v_zero = 0.0;
volatile double v_one = 1.0;
volatile double v_tiny = 1e-300;
volatile double v_huge = 1e300;
volatile double v_later = 0.0;

struct Kind {
  int code;
  double (*op)();
  bool (*is_default)(double);  // the IEEE default result of the masked operation
};

const Kind kinds[] = {
    {trap_division, [] { return v_one / v_zero; }, [](double r) { return std::isinf(r) && r > 0; }},
    {trap_underflow, [] { return v_tiny * v_tiny; }, [](double r) { return r == 0.0; }},
    {trap_overflow, [] { return v_huge * v_huge; }, [](double r) { return std::isinf(r) && r > 0; }},
    {trap_invalid, [] { return v_zero / v_zero; }, [](double r) { return std::isnan(r); }},
};

// Each kind: recorded with its code, the operation's default result delivered,
// the record taken once, and the traps armed again afterwards (a second trap
// is recorded as well).  Run in a child, since the handler is process-wide.
TEST(TrapRecovery, RecordsTheFirstTrapAndGoesOnWithTheDefaultResult) {
  if (!trap_recovery_supported()) GTEST_SKIP() << "no trap recovery on this platform";
  flush_before_fork();
  EXPECT_EXIT(
      {
        install_trap_handler();
        int fault = 0;
        std::thread worker([&fault] {
          arm_traps_on_this_thread();
          set_trap_recovery(true);
          for (int round = 0; round < 2; ++round) {
            for (const Kind& k : kinds) {
              const double r = k.op();
              // After the first trap: recorded no more.  Stored to a volatile
              // so that the product is formed before the record is taken.
              v_later = v_huge * v_huge;
              const double later = v_later;
              const RecordedTrap t = take_recorded_trap();
              if (t.code != k.code) fault = 10 + k.code % 10;
              if (!k.is_default(r) || !std::isinf(later)) fault = 2;
              if (take_recorded_trap().code != 0) fault = 3;
            }
          }
        });
        worker.join();
        std::_Exit(fault);
      },
      ::testing::ExitedWithCode(0), "");
}

// Eight threads trapping all at once, each in its own computation: every
// thread sees exactly its own traps, and the process goes on.
TEST(TrapRecovery, EachThreadKeepsItsOwnRecord) {
  if (!trap_recovery_supported()) GTEST_SKIP() << "no trap recovery on this platform";
  flush_before_fork();
  EXPECT_EXIT(
      {
        install_trap_handler();
        std::atomic<int> faults{0};
        std::vector<std::thread> workers;
        for (int w = 0; w < 8; ++w) {
          workers.emplace_back([w, &faults] {
            arm_traps_on_this_thread();
            set_trap_recovery(true);
            const Kind& k = kinds[w % 4];
            for (int i = 0; i < 2000; ++i) {
              k.op();
              if (take_recorded_trap().code != k.code) faults.fetch_add(1);
            }
          });
        }
        for (auto& t : workers) t.join();
        std::_Exit(faults.load() == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

// Without recovery several threads trapping at once end the process with one
// trap line on standard output and one context line on standard error, each
// whole, however the threads interleave.
TEST(TrapRecovery, WithoutItSeveralTrapsAtOnceGiveOneReport) {
  for (int run = 0; run < 5; ++run) {
    ScratchDir dir;
    const auto out = dir / "stdout";
    const auto err = dir / "stderr";
    flush_before_fork();
    EXPECT_EXIT(
        {
          stdout_to(out);
          if (std::freopen(err.c_str(), "w", stderr) == nullptr) std::_Exit(99);
          install_trap_handler();
          std::atomic<int> ready{0};
          std::vector<std::thread> workers;
          for (int w = 0; w < 6; ++w) {
            workers.emplace_back([w, &ready] {
              arm_traps_on_this_thread();
              fatal::set_where(("receiver " + std::to_string(w + 1) + " at (1000, 1000) m, 10 Hz").c_str());
              ready.fetch_add(1);
              while (ready.load() < 6) {
              }
              kinds[w % 4].op();
            });
          }
          for (auto& t : workers) t.join();
          std::_Exit(0);
        },
        ::testing::ExitedWithCode(exit_fp_trap), "");
    const std::string o = read_file(out);
    const std::string e = read_file(err);
    EXPECT_EQ(o.size(), 53u) << o;
    EXPECT_EQ(o.rfind("ieee exception code ", 0), 0u) << o;
    EXPECT_EQ(std::count(e.begin(), e.end(), '\n'), 1) << e;
    EXPECT_EQ(e.rfind("while evaluating receiver ", 0), 0u) << e;
  }
}

}  // namespace
}  // namespace csamt
