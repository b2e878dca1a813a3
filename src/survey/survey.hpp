// A survey: every receiver at every frequency, evaluated on a pool of threads
// and gathered in receiver-frequency order.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "csamt1d/engine.hpp"
#include "survey/evaluation_status.hpp"
#include "survey/options.hpp"

namespace csamt::survey {

struct SurveyResult {
  std::vector<Receiver> receivers;
  std::vector<double> freqs;
  // responses[r * freqs.size() + j]: receiver r at frequency j.
  std::vector<csamt1d::Response> responses;
  // The linear solver's message lines of each evaluation (usually empty), same order.
  std::vector<std::string> messages;
  // The sources in words for the plot ("" for the unit dipoles at the origin).
  std::string sources_text;
  // How each evaluation ended, same order (empty: all ok).  A failed one has a
  // response with only x, y and freq set.
  std::vector<EvaluationStatus> status;
  // The top layer's mean horizontal conductivity (S/m, top_conductivity),
  // for the offset in skin depths of each row; NaN: not known (no column).
  double top_sigma = std::numeric_limits<double>::quiet_NaN();
  // False when the survey stopped at a failure before every evaluation ran.
  bool complete = true;
  // Evaluations that ran (all of them when complete).
  std::size_t evaluated = 0;

  bool ok(std::size_t i) const { return status.empty() || status[i].ok(); }
  std::size_t failures() const {
    std::size_t n = 0;
    for (const auto& s : status) n += !s.ok();
    return n;
  }
  std::size_t inaccurate_rows() const {
    std::size_t n = 0;
    for (const auto& s : status) n += s.inaccurate();
    return n;
  }
  // Whether row i is drawn in the plots: computed and not inaccurate.
  bool plotted(std::size_t i) const { return status.empty() || status[i].outcome == Outcome::ok; }

  const csamt1d::Response& at(std::size_t r, std::size_t j) const { return responses[r * freqs.size() + j]; }
};

// "receiver 3 at (100, 0) m, 10 Hz" (receiver numbered from 1).
std::string where_text(std::size_t receiver_number, const Receiver& rcv, double freq);

// The line that ends a survey with inaccurate rows, whole with its line end
// ("" when there is none): "csamt1d-survey: N of M rows inaccurate
// (estimated relative error above 0.001; the first: <where>, estimated error
// <e>); ...", with `where(i)` naming row i and estimate[i] its largest
// relative estimate.
std::string inaccurate_summary(const std::vector<EvaluationStatus>& status, const std::vector<double>& estimate,
                               const std::function<std::string(std::size_t)>& where);

// The larger of a row's relative estimates, Z's and the tipper's (NaN when
// neither is known).
double largest_estimate(const Reliability& r);

// largest_estimate of every row of a survey (NaN for a failed row).
std::vector<double> row_estimates(const SurveyResult& result);

// Refuses the first receiver the integration cannot take, as a
// csamt1d::ReceiverError whose message begins with "receiver <number>".
void check_receivers(const std::vector<Receiver>& receivers);

// How an exception out of run_survey ends the tool: the exit status and the
// message after "csamt1d-survey: ".  A point the chosen integration refuses
// (csamt1d::IntegrationError) is exit_refused_point; any other
// std::invalid_argument is a routine called outside its stated range, an
// internal error (status 1, "internal error: ..."); anything else (no thread
// could be started, memory ran out) is a fault of the run itself (status 1).
struct RunFailure {
  int status;
  std::string message;
};
RunFailure run_failure(const std::exception& e);

// Called from the calling thread while the evaluations run: (done, total).
using ProgressFn = std::function<void(std::size_t, std::size_t)>;

// The survey's status of an engine cell (ok for one that did not run); a
// refused receiver's message numbered with receiver_number.  A cell that
// failed for memory or an internal error rethrows its exception: a fault of
// the run itself.
EvaluationStatus cell_status(const csamt1d::CellStatus& c, std::size_t receiver_number);

// The survey's statuses of every cell of a run of `work`, each evaluated
// one marked inaccurate where its estimate says so (mark_reliability).
std::vector<EvaluationStatus> cell_statuses(const csamt1d::RunResult& run, const csamt1d::Work& work);

// The engine's options of the tool's workers (see run_cells).
csamt1d::RunOptions tool_run_options(unsigned threads, const ProgressFn& progress, bool stop_on_failure,
                                     std::function<std::string(const csamt1d::EvaluationCall&)> where);

// The work on the library's engine (csamt1d::run) with the tool's workers:
// `threads` of them (0: one per core), each with the floating-point traps
// armed and recovery on, so a trap fails the evaluation it struck (the cell's
// status trap) and the worker goes on; where(call) names each evaluation call
// for a stop that is not recovered (fatal::set_where).  Throws
// std::system_error when no worker can be started.
csamt1d::RunResult run_cells(const csamt1d::Work& work, unsigned threads, const ProgressFn& progress,
                             bool stop_on_failure,
                             const std::function<std::string(const csamt1d::EvaluationCall&)>& where);

// "receiver 3 at (100, 0) m, 10 Hz" for a call of one receiver,
// "receivers 1 to 8 at (x, y) .. (x, y) m, 10 Hz" for a chunk.
std::string call_where(const std::vector<Receiver>& receivers, const std::vector<double>& freqs,
                       const csamt1d::EvaluationCall& call);

// Evaluates every receiver at every frequency on the library's engine
// (run_cells): the receivers of a frequency that resolve to the Hankel or the
// polar path go in chunks that sample the kernels once for all of their
// receivers, and a chunk that fails is evaluated again receiver by receiver,
// so that a failure is that of its own evaluation.  A trap, a singular matrix
// or a refused receiver or point fails that evaluation alone (recorded in
// status) and the others go on; with `stop_on_failure` no task starts above
// the first failure and the result is marked incomplete.  The result is the
// same bit for bit for any number of threads.  A fault of the run itself
// (memory, threads) is thrown.
SurveyResult run_survey(const csamt1d::Model& model, const std::vector<Receiver>& receivers,
                        const std::vector<double>& freqs, unsigned threads, const ProgressFn& progress = {},
                        bool stop_on_failure = false,
                        csamt1d::Integration integration = csamt1d::Integration::automatic);

}  // namespace csamt::survey
