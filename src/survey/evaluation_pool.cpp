#include "survey/evaluation_pool.hpp"

#include <sched.h>

#include <atomic>
#include <thread>

#include "csamt1d/engine.hpp"
#include "runtime/trap_recovery.hpp"
#include "runtime/traps.hpp"

namespace csamt::survey {

PoolRun run_on_pool(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task,
                    const std::function<void(std::size_t, std::size_t)>& progress, std::size_t total) {
  csamt1d::RunOptions options;
  options.threads = threads == 0 ? default_threads() : threads;
  options.run_on_caller_when_refused = false;
  options.hooks.worker_start = [] {
    arm_traps_on_this_thread();
    set_trap_recovery(true);
  };
  std::atomic<std::size_t> stopped{0};  // tasks that threw StopAtFailure: not counted as run
  if (progress) {
    options.progress = [&progress, &stopped, total](std::size_t done, std::size_t) {
      // A stopping task is counted in `stopped` before it is in `done`.
      const std::size_t s = stopped.load();
      progress(done >= s ? done - s : 0, total);
    };
  }
  const csamt1d::TaskRun run = csamt1d::run_tasks(
      count,
      [&](std::size_t i) {
        try {
          task(i);
        } catch (const StopAtFailure&) {
          ++stopped;
          return false;
        }
        return true;
      },
      options);
  return {stopped.load() == 0, run.ran - stopped.load()};
}

unsigned default_threads() {
  // The cores this process may run on, which can be fewer than the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace csamt::survey
