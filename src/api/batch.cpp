// The batch of the library API: tasks taken in index order from an atomic
// counter by a few threads, each task on its own records.
#include "csamt1d/batch.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>

namespace csamt1d {

BatchResponses evaluate_batch(const std::vector<Model>& models, const std::vector<Receiver>& receivers,
                              const std::vector<double>& freqs, unsigned threads) {
  const std::size_t per_model = receivers.size() * freqs.size();
  const std::size_t total = models.size() * per_model;
  BatchResponses out;
  out.responses.resize(total);
  out.messages.resize(total);

  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  std::size_t failed_at = std::numeric_limits<std::size_t>::max();
  std::exception_ptr error;

  auto work = [&] {
    for (;;) {
      if (failed.load(std::memory_order_relaxed)) return;
      const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
      if (i >= total) return;
      const Model& model = models[i / per_model];
      const Receiver& rcv = receivers[(i / freqs.size()) % receivers.size()];
      try {
        std::ostringstream text;
        out.responses[i] = evaluate(model, rcv.x, rcv.y, freqs[i % freqs.size()], &text);
        out.messages[i] = text.str();
      } catch (...) {
        // Tasks are taken in index order, so every task below i has started
        // and will finish: the lowest failing index is known once all return.
        std::lock_guard<std::mutex> lock(mutex);
        if (i < failed_at) {
          failed_at = i;
          error = std::current_exception();
        }
        failed.store(true, std::memory_order_relaxed);
      }
    }
  };

  unsigned n = threads != 0 ? threads : std::max(1u, std::thread::hardware_concurrency());
  n = static_cast<unsigned>(std::min<std::size_t>(n, std::max<std::size_t>(total, 1)));
  std::vector<std::thread> pool;
  pool.reserve(n);
  for (unsigned k = 0; k < n; ++k) {
    try {
      pool.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // go on with the threads the system grants
    }
  }
  if (pool.empty()) work();
  for (auto& t : pool) t.join();
  if (error) std::rethrow_exception(error);
  return out;
}

}  // namespace csamt1d
