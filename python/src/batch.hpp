// Many models at many receivers and frequencies for the Python module: one
// run of the library's evaluation engine (csamt1d/engine.hpp), its results
// written into caller-owned arrays.  Holds no Python state: the module
// releases the interpreter lock while the run goes on and takes it back in
// the progress callback.
//
// Evaluation i = (m * nr + r) * nf + j is model m at receiver r and frequency
// j (the engine's cell).  Each worker starts from the default floating-point
// environment (round to nearest, exceptions masked) whatever the calling
// thread had set, since threads inherit their creator's: the results do not
// depend on a rounding mode set elsewhere in the process.  The library reports
// a numerical failure of an evaluation (a floating-point exception flag, a
// result that is not finite, a singular matrix) as csamt1d::NumericalError;
// the engine records it as the failure of that index.
//
// Results depend only on the evaluation index, never on the worker that ran it
// or the number of workers.  A batch either stops at the first failure or goes
// on with the other evaluations:
//   - stopping: the failure reported is the one of the lowest index, the same
//     for any number of workers (the engine runs every task that holds an
//     index below the lowest failure seen);
//   - going on: every evaluation runs, every failure is kept (in index order),
//     and the output slots of a failed evaluation hold NaN.
#pragma once

#include <complex>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "csamt1d/engine.hpp"

namespace csamt1d::python {

// Where the results of evaluation i go (all arrays C-ordered, caller-owned):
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
//                                 it failed or did not run)
// The slots of an evaluation that failed or did not run hold NaN.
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
  numerical,     // csamt1d::NumericalError: a floating-point exception flag, a result that is not finite
  singular,      // csamt1d::SingularMatrixError: a numerically singular matrix in the linear solvers
  refused,       // an argument the evaluation refused (std::invalid_argument)
  beyond_range,  // csamt1d::IntegrationError: a receiver or earth beyond the range of the integration used
  memory,        // memory ran out
  other,         // any other exception
};

struct Failure {
  std::size_t index = 0;  // (m * nr + r) * nf + j
  FailureKind kind = FailureKind::other;
  std::string message;
};

struct BatchOutcome {
  std::optional<Failure> failure;     // the failure of the lowest index, if any
  std::vector<Failure> failures;      // every failure, by increasing index
  std::vector<std::string> messages;  // the linear solvers' message lines of each evaluation
  unsigned threads = 0;               // workers that ran
};

// Evaluates every model at every receiver and frequency on min(threads,
// max_threads) workers (at least 1; never more than the engine's tasks) with
// the given integration.  receivers: nr (x, y) pairs in metres; freqs: nf
// frequencies in Hz.  The arguments are not checked here (the caller refuses
// bad receivers and frequencies first), but an evaluation that refuses one
// fails as `refused`.  progress(done, total) runs on the calling thread every
// 200 ms and at the end; an exception of it cancels the run and is rethrown.
// Throws std::system_error when not a single worker can be started.
BatchOutcome run_batch(const std::vector<Model>& models, const double* receivers, std::size_t nr,
                       const double* freqs, std::size_t nf, unsigned threads, Integration integration,
                       const BatchArrays& out, bool stop_on_failure,
                       const std::function<void(std::size_t, std::size_t)>& progress,
                       const CancelToken* cancel);

}  // namespace csamt1d::python
