/*
 * Runs a counted set of tasks on worker threads while the calling thread polls for progress, then
 * reports whether a task stopped the run early.
 */
#include "survey/evaluation_pool.hpp"

#include <chrono>

#include "runtime/trap_recovery.hpp"
#include "runtime/traps.hpp"
#include "survey/thread_pool.hpp"

namespace csamt::survey {

PoolRun run_on_pool(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task,
                 const std::function<void(std::size_t, std::size_t)>& progress, std::size_t total,
                 const std::function<std::size_t()>& done) {
  const auto init = [] {
    arm_traps_on_this_thread();
    set_trap_recovery(true);
  };
  ParallelRun run(count, threads == 0 ? default_threads() : threads, task, init);
  const auto done_now = [&] { return done ? done() : run.done(); };
  if (progress) {
    while (!run.wait_for(std::chrono::milliseconds(250))) progress(done_now(), total);
  }
  PoolRun out;
  try {
    // Needed even after wait_for has reported the end, because this call brings a task's exception
    // to the calling thread; StopAtFailure becomes an incomplete run.
    run.wait();
  } catch (const StopAtFailure&) {
    out.complete = false;
  }
  out.tasks = run.done();
  if (progress) progress(done_now(), total);
  return out;
}

}  // namespace csamt::survey
