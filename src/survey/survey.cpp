#include "survey/survey.hpp"

#include <chrono>
#include <cstdlib>
#include <new>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "runtime/fatal.hpp"
#include "runtime/trap_recovery.hpp"
#include "runtime/traps.hpp"
#include "survey/csv.hpp"
#include "survey/thread_pool.hpp"

namespace csamt::survey {

std::string where_text(std::size_t receiver_number, const Receiver& rcv, double freq) {
  return "receiver " + std::to_string(receiver_number) + " at (" + format_real(rcv.x) + ", " +
         format_real(rcv.y) + ") m, " + format_real(freq) + " Hz";
}

namespace {

// "receiver at (x, y) m ..." of the library becomes "receiver 3 at (x, y) m ...".
std::string numbered(std::size_t number, const std::string& what) {
  const std::string head = "receiver ";
  const std::string tag = head + std::to_string(number);
  return what.rfind(head, 0) == 0 ? tag + " " + what.substr(head.size()) : tag + ": " + what;
}

// Thrown by a task to stop the run at the first failure.
struct StopAtFailure {};

}  // namespace

void check_receivers(const std::vector<Receiver>& receivers) {
  for (std::size_t r = 0; r < receivers.size(); ++r) {
    try {
      csamt1d::check_receiver(receivers[r].x, receivers[r].y);
    } catch (const csamt1d::ReceiverError& e) {
      throw csamt1d::ReceiverError(numbered(r + 1, e.what()));
    }
  }
}

EvaluationStatus evaluate_at(const csamt1d::Model& model, std::size_t receiver_number, const Receiver& rcv,
                             double freq, csamt1d::Integration integration, csamt1d::Response& response,
                             std::string& messages) {
  std::ostringstream text;
  EvaluationStatus st;
  csamt1d::Response resp;
  try {
    resp = csamt1d::evaluate(model, rcv.x, rcv.y, freq, &text, integration);
  } catch (const csamt1d::ReceiverError& e) {
    st.outcome = Outcome::refused_receiver;
    st.message = numbered(receiver_number, e.what());
  } catch (const csamt1d::IntegrationError& e) {
    st.outcome = Outcome::refused_point;
    st.message = e.what();
  } catch (const csamt1d::SingularMatrixError& e) {
    st.outcome = Outcome::singular_matrix;
    st.message = e.what();
  } catch (const csamt1d::NumericalError& e) {
    st.outcome = Outcome::numerical_error;
    st.message = e.what();
  }
  // A trap comes before anything that followed it in the same evaluation
  // (the numbers after it are the masked trap's inf and nan, which the
  // library then reports as a numerical error or a singular matrix).
  const RecordedTrap trap = take_recorded_trap();
  if (trap.code != 0) {
    st = EvaluationStatus{};
    st.outcome = Outcome::trap;
    st.trap_code = trap.code;
    st.trap_pc = trap.pc;
  }
  if (!st.ok()) resp = csamt1d::Response{};
  resp.x = rcv.x;
  resp.y = rcv.y;
  resp.freq = freq;
  resp.integration = integration;
  response = resp;
  messages = text.str();
  return st;
}

RunFailure run_failure(const std::exception& e) {
  if (dynamic_cast<const std::bad_alloc*>(&e) != nullptr) return {EXIT_FAILURE, "out of memory"};
  if (dynamic_cast<const csamt1d::IntegrationError*>(&e) != nullptr) return {exit_refused_point, e.what()};
  if (dynamic_cast<const std::invalid_argument*>(&e) != nullptr) {
    return {EXIT_FAILURE, std::string("internal error: ") + e.what()};
  }
  return {EXIT_FAILURE, e.what()};
}

SurveyResult run_survey(const csamt1d::Model& model, const std::vector<Receiver>& receivers,
                        const std::vector<double>& freqs, unsigned threads, const ProgressFn& progress,
                        bool stop_on_failure, csamt1d::Integration integration) {
  SurveyResult out;
  out.receivers = receivers;
  out.freqs = freqs;
  const std::size_t nf = freqs.size();
  const std::size_t total = receivers.size() * nf;
  out.responses.resize(total);
  out.messages.resize(total);
  out.status.resize(total);

  auto task = [&](std::size_t i) {
    const std::size_t r = i / nf;
    const std::size_t j = i % nf;
    fatal::set_where(where_text(r + 1, receivers[r], freqs[j]).c_str());
    csamt1d::Response resp;
    std::string messages;
    EvaluationStatus st = evaluate_at(model, r + 1, receivers[r], freqs[j], integration, resp, messages);
    out.responses[i] = resp;
    out.messages[i] = std::move(messages);
    out.status[i] = std::move(st);
    fatal::set_where(nullptr);
    if (stop_on_failure && !out.status[i].ok()) throw StopAtFailure{};
  };
  const auto init = [] {
    arm_traps_on_this_thread();
    set_trap_recovery(true);
  };
  ParallelRun run(total, threads == 0 ? default_threads() : threads, task, init);
  if (progress) {
    while (!run.wait_for(std::chrono::milliseconds(250))) progress(run.done(), total);
  }
  try {
    run.wait();
  } catch (const StopAtFailure&) {
    out.complete = false;
  }
  out.evaluated = run.done();
  if (progress) progress(run.done(), total);
  return out;
}

}  // namespace csamt::survey
