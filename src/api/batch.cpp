// The batch of the library API: one run of the evaluation engine that stops
// at the first failure and rethrows it.
#include "csamt1d/batch.hpp"

#include <exception>

#include "csamt1d/engine.hpp"

namespace csamt1d {

BatchResponses evaluate_batch(const std::vector<Model>& models, const std::vector<Receiver>& receivers,
                              const std::vector<double>& freqs, unsigned threads) {
  const Work work{models, receivers, freqs, Integration::automatic};
  RunOptions options;
  options.threads = threads;
  options.stop_on_failure = true;
  RunResult r = run(work, options);
  if (const auto first = r.first_failure()) std::rethrow_exception(r.status[*first].error);
  return {std::move(r.responses), std::move(r.messages)};
}

}  // namespace csamt1d
