// The pool every survey runs its evaluations on, the library engine's
// (csamt1d::run_tasks): worker threads with the floating-point traps armed and
// trap recovery on (a trap fails the evaluation it struck, recorded for
// run_evaluation, and the worker goes on), progress reported from the calling
// thread, and a stop at the first failure.
#pragma once

#include <cstddef>
#include <functional>

namespace csamt::survey {

// Thrown by a task to stop the run: no further task starts, those running
// finish.
struct StopAtFailure {};

struct PoolRun {
  bool complete = true;   // false: a task threw StopAtFailure
  std::size_t tasks = 0;  // the tasks that ran
};

// Runs task(i) for i = 0 .. count-1 on `threads` workers (0: one per core).
// While it runs, progress(done, total) four times a second, and once at the
// end; done is the number of tasks that ran.  Any other exception of a task
// than StopAtFailure (out of memory, say) is rethrown.  Throws
// std::system_error when no worker can be started.
PoolRun run_on_pool(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task,
                    const std::function<void(std::size_t, std::size_t)>& progress, std::size_t total);

// The default number of workers: one per core this process may run on (1
// when the system reports none).
unsigned default_threads();

}  // namespace csamt::survey
