// A survey: every receiver at every frequency, evaluated on a pool of threads
// and gathered in receiver-frequency order.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "survey/options.hpp"

namespace csamt::survey {

struct SurveyResult {
  std::vector<Receiver> receivers;
  std::vector<double> freqs;
  // responses[r * freqs.size() + j]: receiver r at frequency j.
  std::vector<csamt1d::Response> responses;
  // The linear solver's message lines of each evaluation (usually empty), same order.
  std::vector<std::string> messages;

  const csamt1d::Response& at(std::size_t r, std::size_t j) const { return responses[r * freqs.size() + j]; }
};

// "receiver 3 at (100, 0) m, 10 Hz" (receiver numbered from 1).
std::string where_text(std::size_t receiver_number, const Receiver& rcv, double freq);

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

// Evaluates every receiver at every frequency on `threads` workers (0: one per
// core).  Each worker arms the floating-point traps on itself and names, before
// each evaluation, the receiver and frequency a trap would report.  The result
// is the same for any number of threads.
SurveyResult run_survey(const csamt1d::Model& model, const std::vector<Receiver>& receivers,
                        const std::vector<double>& freqs, unsigned threads, const ProgressFn& progress = {});

}  // namespace csamt::survey
