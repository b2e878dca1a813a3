// Many models at many receivers and frequencies, evaluated on worker threads of their own
// and written straight into caller-owned arrays, for the Python module.  Holds
// no Python state: the module releases the interpreter lock while a Batch runs
// and polls it for progress.
//
// Evaluation i = (m * nr + r) * nf + j is model m at receiver r and frequency j.  Each worker starts
// from the default floating-point environment (round to nearest, exceptions
// masked) whatever the calling thread had set, since threads inherit their
// creator's: the results do not depend on a rounding mode set elsewhere in the
// process.  The library reports a numerical failure of an evaluation (a
// floating-point exception flag, a result that is not finite, a singular
// matrix) as csamt1d::NumericalError; the batch records it as the failure of
// that index.
//
// Results depend only on the evaluation index, never on the worker that ran it
// or the number of workers.  A batch either stops at the first failure or goes
// on with the other evaluations:
//   - stopping: the failure reported is the one of the lowest index.  Workers
//     take indices in increasing order and, after a failure, start no new ones
//     but finish those they hold, so every index below the first failure seen
//     has been evaluated and the lowest failing one is the same for any number
//     of workers;
//   - going on: every evaluation runs, every failure is kept (in index order
//     after wait()), and the output slots of a failed evaluation hold NaN.
#pragma once

#include <atomic>
#include <chrono>
#include <complex>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace csamt1d::python {

// Where the results of evaluation i go (all arrays C-ordered, caller-owned,
// alive until the Batch is finished):
//   fields[(i * 2 + s) * 5 + c]   source s (0: x-dipole, 1: y-dipole),
//                                 component c (Ex, Ey, Hx, Hy, Hz)
//   z[i * 4 + e], rho_a[i * 4 + e], phase[i * 4 + e]
//                                 element e (xx, xy, yx, yy)
//   tipper[i * 2 + k]             k = 0: A, 1: B
//   field_errors[(i * 2 + s) * 5 + c], tensor_errors[i * 6 + k]
//                                 the integration's error estimates of the
//                                 fields and of Zxx, Zxy, Zyx, Zyy, A, B
//                                 (null: not wanted, as for the grid
//                                 integration, which gives none)
//   integration_used[i]           the integration the evaluation took
//                                 (csamt1d::Integration as an int; -1 when
//                                 it failed)
struct BatchArrays {
  std::complex<double>* fields = nullptr;
  std::complex<double>* z = nullptr;
  std::complex<double>* tipper = nullptr;
  double* rho_a = nullptr;
  double* phase = nullptr;
  double* field_errors = nullptr;
  double* tensor_errors = nullptr;
  int* integration_used = nullptr;
};

// Why an evaluation failed.
enum class FailureKind {
  numerical,  // csamt1d::NumericalError: a floating-point exception flag, a result that is not finite
  singular,   // csamt1d::SingularMatrixError: a numerically singular matrix in the linear solvers
  refused,    // an argument the evaluation refused (std::invalid_argument)
  beyond_range,  // csamt1d::IntegrationError: a receiver or earth beyond the range of the integration used
  memory,     // memory ran out
  other,      // any other exception
};

struct Failure {
  std::size_t index = 0;  // (m * nr + r) * nf + j
  FailureKind kind = FailureKind::other;
  std::string message;
};

class Batch {
 public:
  // Starts min(threads, max_threads, models.size() * nr * nf) workers (at least 1 when
  // there is work), each evaluating with the given integration.
  // receivers: nr (x, y) pairs in metres; freqs: nf frequencies in Hz.  The
  // arguments are not checked here (the caller refuses bad receivers and
  // frequencies first), but an evaluation that refuses one fails as `refused`.
  // stop_on_failure: stop at the first failure, or go on with the others.
  // Throws std::system_error when not a single worker can be started.
  Batch(std::vector<Model> models, const double* receivers, std::size_t nr, const double* freqs, std::size_t nf,
        unsigned threads, Integration integration, BatchArrays out, bool stop_on_failure = true);
  ~Batch();  // cancels and joins

  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  std::size_t total() const noexcept { return total_; }
  std::size_t done() const noexcept { return done_.load(std::memory_order_relaxed); }
  unsigned threads() const noexcept { return static_cast<unsigned>(workers_.size()); }

  // Waits up to `timeout` for the workers to finish; true when they have.
  bool wait_for(std::chrono::milliseconds timeout);

  // Workers start no further evaluations; those running finish.
  void cancel() noexcept;

  // Joins the workers.
  void wait();

  // After wait(): the failure of the lowest index, if any.
  const std::optional<Failure>& failure() const noexcept { return failure_; }

  // After wait(): every failure, by increasing index (when stopping, those of
  // the evaluations that ran).
  const std::vector<Failure>& failures() const noexcept { return failures_; }

  // After wait(): the linear solvers' message lines of each evaluation (mostly
  // empty), by index.
  const std::vector<std::string>& messages() const noexcept { return messages_; }

 private:
  void work();
  void evaluate_one(std::size_t i);
  void fail(std::size_t i, FailureKind kind, std::string message);
  void blank(std::size_t i) noexcept;

  std::vector<Model> models_;
  const double* receivers_;
  std::size_t nr_;
  const double* freqs_;
  std::size_t nf_;
  std::size_t total_;
  Integration integration_;
  BatchArrays out_;
  bool stop_on_failure_;
  std::vector<std::string> messages_;

  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> done_{0};
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable finished_cv_;
  unsigned running_ = 0;
  std::optional<Failure> failure_;
  std::vector<Failure> failures_;
  std::vector<std::thread> workers_;
};

}  // namespace csamt1d::python
