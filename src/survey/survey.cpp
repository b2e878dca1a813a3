/*
 * Runs the evaluations of a survey on the library's engine and translates what the engine reports
 * into the survey's own rows, statuses and messages. run_survey describes the work, run_cells
 * hands it over with the options from tool_run_options, and cell_statuses reads the finished run
 * before its responses are moved into the result. The hooks set in those options tie the runtime
 * to the engine: they name the call in progress for a fatal stop and turn a recorded trap into the
 * status of the cell. Receivers are indexed from 0 in the code and numbered from 1 in the texts.
 */
#include "survey/survey.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <cstdlib>
#include <new>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <vector>

#include "runtime/fatal.hpp"
#include "survey/csv.hpp"
#include "runtime/trap_recovery.hpp"
#include "runtime/traps.hpp"
#include "survey/evaluation_pool.hpp"

namespace csamt::survey {

std::string where_text(std::size_t receiver_number, const Receiver& rcv, double freq) {
  return "receiver " + std::to_string(receiver_number) + " at (" + number_text(rcv.x) + ", " +
         number_text(rcv.y) + ") m, " + number_text(freq) + " Hz";
}

namespace {

// "receiver at (x, y) m ..." of the library becomes "receiver 3 at (x, y) m ...".
std::string numbered(std::size_t number, const std::string& what) {
  // With number 3, "receiver at (5, 0) m" becomes "receiver 3 at (5, 0) m", while a text that does
  // not begin with "receiver " becomes "receiver 3: " followed by the text.
  const std::string head = "receiver ";
  const std::string tag = head + std::to_string(number);
  return what.rfind(head, 0) == 0 ? tag + " " + what.substr(head.size()) : tag + ": " + what;
}


}  // namespace

// isgreater is false for a NaN and raises no invalid-operation exception, which a plain > may do;
// a NaN tipper estimate therefore gives way to Z's.
double largest_estimate(const Reliability& r) { return std::isgreater(r.tipper, r.z) ? r.tipper : r.z; }

std::string inaccurate_summary(const std::vector<EvaluationStatus>& status, const std::vector<double>& estimate,
                               const std::function<std::string(std::size_t)>& where) {
  std::size_t count = 0, first = status.size();
  for (std::size_t i = 0; i < status.size(); ++i) {
    if (!status[i].inaccurate()) continue;
    // The old value of count is tested, so first is set once, at the first inaccurate row; it is
    // read only after the check that count is not 0.
    if (count++ == 0) first = i;
  }
  if (count == 0) return "";
  return "csamt1d-survey: " + std::to_string(count) + " of " + std::to_string(status.size()) +
         " rows inaccurate (estimated relative error above " + number_text(inaccurate_threshold) +
         "; the first: " + where(first) + ", estimated error " + number_text(estimate[first]) +
         "); their numbers are written with the status inaccurate and left out of the plots\n";
}

std::vector<double> row_estimates(const SurveyResult& result) {
  std::vector<double> out(result.responses.size(), std::numeric_limits<double>::quiet_NaN());
  for (std::size_t i = 0; i < out.size(); ++i) {
    // A failed row keeps the NaN it was filled with, so the vector stays aligned with the
    // responses.
    if (result.ok(i)) out[i] = largest_estimate(reliability(result.responses[i].tensor, result.responses[i].tensor_errors));
  }
  return out;
}

void check_receivers(const std::vector<Receiver>& receivers) {
  for (std::size_t r = 0; r < receivers.size(); ++r) {
    try {
      csamt1d::check_receiver(receivers[r].x, receivers[r].y);
    } catch (const csamt1d::ReceiverError& e) {
      // The loop index counts from 0 and the message from 1. The throw ends the loop, so later
      // receivers go unchecked.
      throw csamt1d::ReceiverError(numbered(r + 1, e.what()));
    }
  }
}

RunFailure run_failure(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return {EXIT_FAILURE, "out of memory"};
  // Tested ahead of std::invalid_argument because it is one of those too; the other order would
  // report a refused point as an internal error.
  if (dynamic_cast<const csamt1d::IntegrationError*>(&e) != nullptr) return {exit_refused_point, e.what()};
  if (dynamic_cast<const std::invalid_argument*>(&e) != nullptr) {
    return {EXIT_FAILURE, std::string("internal error: ") + e.what()};
  }
  return {EXIT_FAILURE, e.what()};
}

std::vector<EvaluationStatus> cell_statuses(const csamt1d::RunResult& run, const csamt1d::Work& work) {
  std::vector<EvaluationStatus> out(run.status.size());
  for (std::size_t i = 0; i < run.status.size(); ++i) {
    out[i] = cell_status(run.status[i], work.receiver_of(i) + 1);
    // Reads the tensors of the run, so this has to happen while run.responses still holds them.
    if (run.status[i].ok()) mark_reliability(out[i], reliability(run.responses[i].tensor, run.responses[i].tensor_errors));
  }
  return out;
}

EvaluationStatus cell_status(const csamt1d::CellStatus& c, std::size_t receiver_number) {
  EvaluationStatus st;
  switch (c.outcome) {
    case csamt1d::CellOutcome::ok:
    case csamt1d::CellOutcome::not_run:
      // A cell that did not run gets the same default status as a good one; the run's complete
      // flag and evaluated count tell the difference.
      return st;
    case csamt1d::CellOutcome::trap:
      st.outcome = Outcome::trap;
      st.trap_code = c.trap_code;
      st.trap_pc = c.trap_pc;
      return st;
    case csamt1d::CellOutcome::refused_receiver:
      st.outcome = Outcome::refused_receiver;
      st.message = numbered(receiver_number, c.message);
      // Returns here because the shared ending below would replace the numbered message with the
      // plain one.
      return st;
    case csamt1d::CellOutcome::refused_point:
      st.outcome = Outcome::refused_point;
      break;
    case csamt1d::CellOutcome::singular_matrix:
      st.outcome = Outcome::singular_matrix;
      break;
    case csamt1d::CellOutcome::numerical:
      st.outcome = Outcome::numerical_error;
      break;
    default:
      // Memory, an internal error: a fault of the run, not of the cell.
      std::rethrow_exception(c.error);
  }
  st.message = c.message;
  return st;
}

csamt1d::RunOptions tool_run_options(unsigned threads, const ProgressFn& progress, bool stop_on_failure,
                                     std::function<std::string(const csamt1d::EvaluationCall&)> where) {
  csamt1d::RunOptions options;
  options.threads = threads == 0 ? default_threads() : threads;
  options.stop_on_failure = stop_on_failure;
  options.progress = progress;
  // With this off, a run that can start no worker ends in an exception instead of going on in the
  // calling thread.
  options.run_on_caller_when_refused = false;
  options.hooks.worker_start = [] {
    // The floating-point environment belongs to a thread, so the traps have to be armed from
    // within each worker.
    arm_traps_on_this_thread();
    set_trap_recovery(true);
  };
  // The closure owns its copy of `where`, since the options are used after this function has
  // returned.
  options.hooks.before = [where = std::move(where)](const csamt1d::EvaluationCall& call) {
    fatal::set_where(where(call).c_str());
  };
  options.hooks.after = [](csamt1d::CellStatus& s) {
    fatal::set_where(nullptr);
    // A trap outranks the library's report of the masked trap's results.
    const RecordedTrap trap = take_recorded_trap();
    // Code 0 means that no trap was recorded, and the engine's own status stands.
    if (trap.code == 0) return;
    // Starts from an empty status so that no message or exception of the replaced outcome stays
    // beside the trap.
    s = csamt1d::CellStatus{};
    s.outcome = csamt1d::CellOutcome::trap;
    s.trap_code = trap.code;
    s.trap_pc = trap.pc;
  };
  return options;
}

csamt1d::RunResult run_cells(const csamt1d::Work& work, unsigned threads, const ProgressFn& progress,
                             bool stop_on_failure, const std::function<std::string(const csamt1d::EvaluationCall&)>& where) {
  return csamt1d::run(work, tool_run_options(threads, progress, stop_on_failure, where));
}

std::string call_where(const std::vector<Receiver>& receivers, const std::vector<double>& freqs,
                       const csamt1d::EvaluationCall& call) {
  // The call must hold at least one receiver; a chunk is described by its first and last.
  const std::size_t r0 = call.receivers.front(), r1 = call.receivers.back();
  const double f = freqs[call.freq];
  if (call.receivers.size() == 1) return where_text(r0 + 1, receivers[r0], f);
  return "receivers " + std::to_string(r0 + 1) + " to " + std::to_string(r1 + 1) + " at (" +
         number_text(receivers[r0].x) + ", " + number_text(receivers[r0].y) + ") .. (" +
         number_text(receivers[r1].x) + ", " + number_text(receivers[r1].y) + ") m, " + number_text(f) + " Hz";
}

SurveyResult run_survey(const csamt1d::Model& model, const std::vector<Receiver>& receivers,
                        const std::vector<double>& freqs, unsigned threads, const ProgressFn& progress,
                        bool stop_on_failure, csamt1d::Integration integration) {
  SurveyResult out;
  out.receivers = receivers;
  out.freqs = freqs;
  out.top_sigma = top_conductivity(model);
  // The span only views the model, which must stay alive until run_cells returns.
  const csamt1d::Work work{std::span<const csamt1d::Model>(&model, 1), receivers, freqs, integration};
  csamt1d::RunResult r = run_cells(work, threads, progress, stop_on_failure,
                                   [&](const csamt1d::EvaluationCall& call) { return call_where(receivers, freqs, call); });
  // Has to come before the moves below: the statuses are graded from the responses still in r.
  out.status = cell_statuses(r, work);
  out.responses = std::move(r.responses);
  out.messages = std::move(r.messages);
  out.complete = r.complete();
  out.evaluated = r.evaluated;
  return out;
}

}  // namespace csamt::survey
