// The evaluation engine: every model at every receiver and frequency, planned
// so that receivers of one earth and frequency share their kernel samples, run
// on one pool of worker threads, with a status per evaluation, progress and
// cancellation.  Every front end (the library's evaluate_batch, the survey
// tool, the MPI job's ranks, the Python package) evaluates through it.
//
// Cells.  Cell i is model m at receiver r and frequency j with
//     i = (m * receivers.size() + r) * freqs.size() + j,
// and every vector of a result is indexed by cell.
//
// Plan.  The cells of one model and frequency whose receivers resolve to the
// Hankel path (resolve_integration) go in chunks of consecutive receivers, and
// so do those that resolve to the polar path: each chunk is one call of the
// multi-receiver evaluate(), which samples the kernels of that earth and
// frequency once for all of its receivers.  Every other cell (grid) is a task
// of its own.  A chunk holds at least 8 receivers when that many share the
// path (below that a shared sample set does not pay for the loss of balance),
// and the receivers are split into about two tasks per worker over all models
// and frequencies.  Tasks are ordered by the lowest cell they hold and taken
// in that order.  Cancellation and the stop at a failure act between tasks: a
// chunk that has started runs to its end.
//
// Determinism.  A cell's numbers are bit for bit those of evaluate() at its
// model, receiver and frequency alone, whatever the chunk it was evaluated in
// and the number of threads.  A chunk whose shared call fails is evaluated
// again receiver by receiver, so a failure is that of its own cell, with the
// message evaluate() gives for it.  With stop_on_failure, tasks that hold a
// cell below the lowest failure seen still run, so the lowest failing cell
// (first_failure) is the same for any number of threads.
//
// Sources.  Both unit dipoles at the origin (x- and y-directed, 1 A m), the
// sources of evaluate().  Finite transmitters take their place in Work.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace csamt1d {

// The cells to evaluate.  The spans refer to the caller's storage, which must
// outlive the run.
struct Work {
  std::span<const Model> models;
  std::span<const Point> receivers;
  std::span<const double> freqs;  // Hz
  Integration integration = Integration::automatic;
  // Sources: both unit dipoles at the origin for every cell.

  std::size_t cells() const noexcept { return models.size() * receivers.size() * freqs.size(); }
  std::size_t model_of(std::size_t i) const noexcept { return i / (receivers.size() * freqs.size()); }
  std::size_t receiver_of(std::size_t i) const noexcept { return (i / freqs.size()) % receivers.size(); }
  std::size_t freq_of(std::size_t i) const noexcept { return i % freqs.size(); }
};

// How the evaluation of a cell ended.
enum class CellOutcome {
  ok,
  not_run,           // cancelled, or stopped at an earlier failure before the cell ran
  refused_receiver,  // ReceiverError: not finite, or within the source's guard circle
  refused_point,     // IntegrationError: beyond the range of the integration asked for
  singular_matrix,   // SingularMatrixError
  numerical,         // NumericalError: a floating-point flag raised, a result not finite
  refused_argument,  // any other std::invalid_argument (a frequency not finite or <= 0)
  memory,            // std::bad_alloc
  other,             // any other exception
  trap,              // set by Hooks::after: a floating-point trap recovered on the worker
};

struct CellStatus {
  CellOutcome outcome = CellOutcome::ok;
  std::string message;           // the exception's what()
  std::exception_ptr error;      // the exception caught (null for ok, not_run and trap)
  int trap_code = 0;             // outcome trap: the program's trap code
  unsigned long long trap_pc = 0;  // outcome trap: the trapping instruction

  bool ok() const noexcept { return outcome == CellOutcome::ok; }
};

// One evaluation call of a worker: one model and frequency and one receiver,
// or a chunk of receivers (in increasing order) sharing the kernel samples.
struct EvaluationCall {
  std::size_t model = 0;
  std::size_t freq = 0;
  std::span<const std::size_t> receivers;
};

// What a program adds to every worker thread (all optional; each runs on the
// worker it concerns).
struct Hooks {
  // Once on each worker, before its first task (arm floating-point traps,
  // set a floating-point environment).
  std::function<void()> worker_start;
  // Before each evaluation call (name what is evaluated, for a stop that ends
  // the process).
  std::function<void(const EvaluationCall&)> before;
  // After each evaluation call, with the status it ended with (ok, or the
  // failure caught); may change it (a trap recorded meanwhile outranks the
  // library's report of the masked trap's results).
  std::function<void(CellStatus&)> after;
};

// Stops a run from any thread: no task starts after cancel(), those running
// finish.  Checked by the workers between tasks.
class CancelToken {
 public:
  void cancel() noexcept { cancelled_.store(true, std::memory_order_relaxed); }
  bool cancelled() const noexcept { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

struct RunOptions {
  unsigned threads = 0;  // 0: one per hardware thread; at most max_threads, at most one per task
  // Stop at the first failure: no task starts whose lowest cell lies above the
  // lowest failing cell seen.  Otherwise every cell runs.
  bool stop_on_failure = false;
  // Called on the calling thread every progress_interval while the workers run
  // and once at the end: (cells evaluated, cells).  An exception it throws
  // cancels the run and is rethrown once the workers have finished.
  std::function<void(std::size_t, std::size_t)> progress;
  std::chrono::milliseconds progress_interval{250};
  const CancelToken* cancel = nullptr;
  Hooks hooks;
  // When the system refuses every worker thread: true, run on the calling
  // thread (hooks included); false, throw std::system_error.
  bool run_on_caller_when_refused = true;
};

struct RunResult {
  std::vector<Response> responses;    // by cell; a failed cell holds x, y, freq and the resolved integration
  std::vector<std::string> messages;  // the linear solver's message lines of each cell (usually empty)
  std::vector<CellStatus> status;     // by cell
  std::size_t evaluated = 0;          // cells that ran
  unsigned threads = 0;               // workers that ran (0: the calling thread)
  bool cancelled = false;

  bool complete() const noexcept { return evaluated == status.size(); }
  std::size_t failures() const noexcept;
  // The lowest failing cell (not_run cells are no failures).
  std::optional<std::size_t> first_failure() const noexcept;
};

// Evaluates the work (see the top of this header).  Failures of cells are
// recorded in their status, never thrown; what is thrown is a fault of the run
// itself (no worker thread, memory for the plan) or the progress callback's
// exception.
RunResult run(const Work& work, const RunOptions& options = {});

// The engine's pool for tasks that are not cells of a Work (a survey of
// finite transmitters, whose fields are sums of unit-dipole evaluations at
// offsets of their own): task(i) for i = 0 .. count-1, taken in index order,
// with the threads, progress (counting tasks), cancel token, worker_start
// hook and refusal rule of `options` (stop_on_failure, before and after do
// not apply).  A task that returns false stops the run: no task of higher
// index starts.  An exception of a task is a fault of the run: no further
// task starts, and it is rethrown once the workers have finished.
struct TaskRun {
  std::size_t ran = 0;   // tasks that ran
  unsigned threads = 0;  // workers that ran (0: the calling thread)
  bool stopped = false;  // not every task ran (a task returned false, or cancelled)
  bool cancelled = false;
};
TaskRun run_tasks(std::size_t count, const std::function<bool(std::size_t)>& task, const RunOptions& options);

// A run whose cells arrive in ranges while it runs (the share of a job that a
// process of an MPI job is handed bit by bit).  Each range is planned on its
// own (chunks of the receivers of one model and frequency within the range)
// and its tasks are queued behind those of the ranges before it; the workers
// take the tasks of the oldest range first.  The caller keeps a range or two
// queued ahead, so that the workers never wait for the next one.
struct CellRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const noexcept { return end - begin; }
  bool empty() const noexcept { return end <= begin; }
};

// A finished range: the results of cells begin .. end-1 at [i - begin].
struct FinishedRange {
  CellRange range;
  std::vector<Response> responses;
  std::vector<std::string> messages;
  std::vector<CellStatus> status;
};

class Feed {
 public:
  // Starts the workers of `options` (threads, cancel, hooks; progress and
  // stop_on_failure are the caller's to apply to the finished ranges).
  // Throws std::system_error when not a single worker can be started.  The
  // work must outlive the feed.
  Feed(const Work& work, const RunOptions& options);
  ~Feed();  // no further task starts; joins the workers

  Feed(const Feed&) = delete;
  Feed& operator=(const Feed&) = delete;

  unsigned threads() const noexcept;

  // Queues the cells of r (within the work's cells); an empty range is
  // finished at once.
  void add(CellRange r);

  // The ranges finished since the last call, in the order they finished.
  std::vector<FinishedRange> take_finished();

  // Ranges added and not yet returned by take_finished.
  std::size_t unfinished() const;

  // Waits until a range finishes or the run fails, at most `timeout`.
  void wait_for_change(std::chrono::milliseconds timeout);

  // A fault of the run (a hook that threw, memory), null while there is none;
  // the workers stop at it.
  std::exception_ptr error() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace csamt1d
