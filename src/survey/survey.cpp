#include "survey/survey.hpp"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <sstream>
#include <vector>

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
                        const std::vector<double>& freqs, unsigned threads, const ProgressFn& progress,
                        csamt1d::Integration integration) {
  check_receivers(receivers);
  SurveyResult out;
  out.receivers = receivers;
  out.freqs = freqs;
  const std::size_t nf = freqs.size();
  const std::size_t total = receivers.size() * nf;
  out.responses.resize(total);
  out.messages.resize(total);

  // Tasks: (frequency, receivers) with the receivers either one that does
  // not resolve to the Hankel path or a chunk of consecutive ones that do.
  struct Task {
    std::size_t freq;
    std::vector<std::size_t> receivers;
  };
  const unsigned workers = threads == 0 ? default_threads() : threads;
  std::vector<Task> tasks;
  for (std::size_t j = 0; j < nf; ++j) {
    std::vector<std::size_t> shared;
    for (std::size_t r = 0; r < receivers.size(); ++r) {
      if (csamt1d::resolve_integration(model, receivers[r].x, receivers[r].y, freqs[j], integration) ==
          csamt1d::Integration::hankel) {
        shared.push_back(r);
      } else {
        tasks.push_back({j, {r}});
      }
    }
    if (shared.empty()) continue;
    // Chunks of at least 8 receivers (below that the shared kernel samples
    // stop paying), and about two per worker over all frequencies.
    const std::size_t wanted = (2 * static_cast<std::size_t>(workers) + nf - 1) / nf;
    const std::size_t chunks = std::max<std::size_t>(1, std::min(wanted, (shared.size() + 7) / 8));
    const std::size_t per = (shared.size() + chunks - 1) / chunks;
    for (std::size_t b = 0; b < shared.size(); b += per) {
      const auto first = shared.begin() + static_cast<std::ptrdiff_t>(b);
      const auto last = shared.begin() + static_cast<std::ptrdiff_t>(std::min(b + per, shared.size()));
      tasks.push_back({j, std::vector<std::size_t>(first, last)});
    }
  }

  std::atomic<std::size_t> evaluated{0};
  auto task = [&](std::size_t t) {
    const Task& tk = tasks[t];
    const double freq = freqs[tk.freq];
    const std::size_t r0 = tk.receivers.front();
    std::string where = where_text(r0 + 1, receivers[r0], freq);
    if (tk.receivers.size() > 1) {
      const std::size_t r1 = tk.receivers.back();
      where = "receivers " + std::to_string(r0 + 1) + " to " + std::to_string(r1 + 1) + " at (" +
              format_real(receivers[r0].x) + ", " + format_real(receivers[r0].y) + ") .. (" +
              format_real(receivers[r1].x) + ", " + format_real(receivers[r1].y) + ") m, " + format_real(freq) +
              " Hz";
    }
    fatal::set_where(where.c_str());
    std::vector<csamt1d::Point> points;
    for (std::size_t r : tk.receivers) points.push_back({receivers[r].x, receivers[r].y});
    std::vector<std::string> messages;
    try {
      std::vector<csamt1d::Response> rs = csamt1d::evaluate(model, points, freq, &messages, integration);
      for (std::size_t n = 0; n < tk.receivers.size(); ++n) {
        const std::size_t i = tk.receivers[n] * nf + tk.freq;
        out.responses[i] = rs[n];
        out.messages[i] = std::move(messages[n]);
      }
    } catch (const csamt1d::SingularMatrixError&) {
      // The stop code of the inversion, with this receiver and frequency.
      fatal::stop_code(4444, exit_singular_pivot);
    }
    evaluated += tk.receivers.size();
    fatal::set_where(nullptr);
  };
  ParallelRun run(tasks.size(), workers, task, [] { arm_traps_on_this_thread(); });
  if (progress) {
    while (!run.wait_for(std::chrono::milliseconds(250))) progress(evaluated.load(), total);
  }
  run.wait();
  if (progress) progress(evaluated.load(), total);
  return out;
}

}  // namespace csamt::survey
