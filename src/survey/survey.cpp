#include "survey/survey.hpp"

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <sstream>

#include "runtime/fatal.hpp"
#include "runtime/traps.hpp"
#include "survey/csv.hpp"
#include "survey/thread_pool.hpp"

namespace csamt::survey {

std::string where_text(std::size_t receiver_number, const Receiver& rcv, double freq) {
  return "receiver " + std::to_string(receiver_number) + " at (" + format_real(rcv.x) + ", " +
         format_real(rcv.y) + ") m, " + format_real(freq) + " Hz";
}

void check_receivers(const std::vector<Receiver>& receivers) {
  for (std::size_t r = 0; r < receivers.size(); ++r) {
    try {
      csamt1d::check_receiver(receivers[r].x, receivers[r].y);
    } catch (const csamt1d::ReceiverError& e) {
      // "receiver at (x, y) m ..." becomes "receiver 3 at (x, y) m ...".
      const std::string what = e.what();
      const std::string head = "receiver ";
      const std::string number = head + std::to_string(r + 1);
      throw csamt1d::ReceiverError(what.rfind(head, 0) == 0 ? number + " " + what.substr(head.size())
                                                              : number + ": " + what);
    }
  }
}

RunFailure run_failure(const std::exception& e) {
  if (dynamic_cast<const csamt1d::IntegrationError*>(&e) != nullptr) return {exit_refused_point, e.what()};
  if (dynamic_cast<const std::invalid_argument*>(&e) != nullptr) {
    return {EXIT_FAILURE, std::string("internal error: ") + e.what()};
  }
  return {EXIT_FAILURE, e.what()};
}

SurveyResult run_survey(const csamt1d::Model& model, const std::vector<Receiver>& receivers,
                        const std::vector<double>& freqs, unsigned threads, const ProgressFn& progress) {
  check_receivers(receivers);
  SurveyResult out;
  out.receivers = receivers;
  out.freqs = freqs;
  const std::size_t nf = freqs.size();
  const std::size_t total = receivers.size() * nf;
  out.responses.resize(total);
  out.messages.resize(total);

  auto task = [&](std::size_t i) {
    const std::size_t r = i / nf;
    const std::size_t j = i % nf;
    fatal::set_where(where_text(r + 1, receivers[r], freqs[j]).c_str());
    std::ostringstream messages;
    try {
      out.responses[i] = csamt1d::evaluate(model, receivers[r].x, receivers[r].y, freqs[j], &messages);
    } catch (const csamt1d::SingularMatrixError&) {
      // The stop code of the inversion, with this receiver and frequency.
      fatal::stop_code(4444, exit_singular_pivot);
    }
    out.messages[i] = messages.str();
    fatal::set_where(nullptr);
  };
  ParallelRun run(total, threads == 0 ? default_threads() : threads, task, [] { arm_traps_on_this_thread(); });
  if (progress) {
    while (!run.wait_for(std::chrono::milliseconds(250))) progress(run.done(), total);
  }
  run.wait();
  if (progress) progress(run.done(), total);
  return out;
}

}  // namespace csamt::survey
