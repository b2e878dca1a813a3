// Many earth models against one survey in one call: every model at every
// receiver and frequency, evaluated on a pool of threads.
//
// Task i is model m, receiver r, frequency j with
//     i = (m * receivers.size() + r) * freqs.size() + j,
// and the result holds the responses in that order: model by model, receiver
// by receiver, each at every frequency.  Each response is bit for bit the one
// evaluate() gives for its model, receiver and frequency, for any number of
// threads.  The worker threads inherit the caller's floating-point
// environment, as a call of evaluate() on the calling thread would run.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace csamt1d {

// A receiver of the batch: the receiver position of evaluate() (m).
using Receiver = Point;

struct BatchResponses {
  std::vector<Response> responses;    // by task index
  std::vector<std::string> messages;  // the linear solver's message lines of each task (usually empty)
};

// Evaluates every task on `threads` threads (0: one per hardware thread; fewer
// when the system refuses more, the calling thread alone when it refuses all).
// When tasks fail, no further task starts and the exception of the failing
// task of lowest index is rethrown (every task of lower index has run, so
// which exception comes out does not depend on the threads): ReceiverError,
// IntegrationError, NumericalError or SingularMatrixError as evaluate() throws
// them.
BatchResponses evaluate_batch(const std::vector<Model>& models, const std::vector<Receiver>& receivers,
                              const std::vector<double>& freqs, unsigned threads = 0);

}  // namespace csamt1d
