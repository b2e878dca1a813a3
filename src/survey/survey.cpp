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
#include "survey/evaluation_pool.hpp"
#include "survey/thread_pool.hpp"

namespace csamt::survey {

std::string where_text(std::size_t receiver_number, const Receiver& rcv, double freq) {
  return "receiver " + std::to_string(receiver_number) + " at (" + number_text(rcv.x) + ", " +
         number_text(rcv.y) + ") m, " + number_text(freq) + " Hz";
}

namespace {

// "receiver at (x, y) m ..." of the library becomes "receiver 3 at (x, y) m ...".
std::string numbered(std::size_t number, const std::string& what) {
  const std::string head = "receiver ";
  const std::string tag = head + std::to_string(number);
  return what.rfind(head, 0) == 0 ? tag + " " + what.substr(head.size()) : tag + ": " + what;
}


}  // namespace

double largest_estimate(const Reliability& r) { return std::isgreater(r.tipper, r.z) ? r.tipper : r.z; }

std::string inaccurate_summary(const std::vector<EvaluationStatus>& status, const std::vector<double>& estimate,
                               const std::function<std::string(std::size_t)>& where) {
  std::size_t count = 0, first = status.size();
  for (std::size_t i = 0; i < status.size(); ++i) {
    if (!status[i].inaccurate()) continue;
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
    if (result.ok(i)) out[i] = largest_estimate(reliability(result.responses[i].tensor, result.responses[i].tensor_errors));
  }
  return out;
}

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
  csamt1d::Response resp;
  EvaluationStatus st =
      run_evaluation([&] { resp = csamt1d::evaluate(model, rcv.x, rcv.y, freq, &text, integration); });
  if (st.outcome == Outcome::refused_receiver) st.message = numbered(receiver_number, st.message);
  if (!st.ok()) {
    resp = csamt1d::Response{};
    resp.integration = csamt1d::resolve_integration(model, rcv.x, rcv.y, freq, integration);
  } else {
    mark_reliability(st, reliability(resp.tensor, resp.tensor_errors));
  }
  resp.x = rcv.x;
  resp.y = rcv.y;
  resp.freq = freq;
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
  out.top_sigma = top_conductivity(model);
  const std::size_t nf = freqs.size();
  const std::size_t total = receivers.size() * nf;
  out.responses.resize(total);
  out.messages.resize(total);
  out.status.resize(total);

  // One receiver at one frequency, its failure recorded in its status.
  // Returns false when it failed.
  auto evaluate_one = [&](std::size_t r, std::size_t j) {
    const std::size_t i = r * nf + j;
    fatal::set_where(where_text(r + 1, receivers[r], freqs[j]).c_str());
    out.status[i] = evaluate_at(model, r + 1, receivers[r], freqs[j], integration, out.responses[i], out.messages[i]);
    fatal::set_where(nullptr);
    return out.status[i].ok();
  };

  // Tasks: (frequency, receivers) with the receivers either one that does
  // not resolve to a path with shared kernel samples (hankel, polar) or a
  // chunk of consecutive ones that resolve to the same such path.
  struct Task {
    std::size_t freq;
    std::vector<std::size_t> receivers;
  };
  const unsigned workers = threads == 0 ? default_threads() : threads;
  std::vector<Task> tasks;
  for (std::size_t j = 0; j < nf; ++j) {
    std::vector<std::size_t> on_hankel, on_polar;
    for (std::size_t r = 0; r < receivers.size(); ++r) {
      const csamt1d::Integration used =
          csamt1d::resolve_integration(model, receivers[r].x, receivers[r].y, freqs[j], integration);
      if (used == csamt1d::Integration::hankel) {
        on_hankel.push_back(r);
      } else if (used == csamt1d::Integration::polar) {
        on_polar.push_back(r);
      } else {
        tasks.push_back({j, {r}});
      }
    }
    for (const std::vector<std::size_t>* shared : {&on_hankel, &on_polar}) {
      if (shared->empty()) continue;
      // Chunks of at least 8 receivers (below that the shared kernel samples
      // stop paying), and about two per worker over all frequencies.
      const std::size_t wanted = (2 * static_cast<std::size_t>(workers) + nf - 1) / nf;
      const std::size_t chunks = std::max<std::size_t>(1, std::min(wanted, (shared->size() + 7) / 8));
      const std::size_t per = (shared->size() + chunks - 1) / chunks;
      for (std::size_t b = 0; b < shared->size(); b += per) {
        const auto first = shared->begin() + static_cast<std::ptrdiff_t>(b);
        const auto last = shared->begin() + static_cast<std::ptrdiff_t>(std::min(b + per, shared->size()));
        tasks.push_back({j, std::vector<std::size_t>(first, last)});
      }
    }
  }

  std::atomic<std::size_t> evaluated{0};
  auto task = [&](std::size_t t) {
    const Task& tk = tasks[t];
    const std::size_t j = tk.freq;
    bool ok = true;
    if (tk.receivers.size() == 1) {
      ok = evaluate_one(tk.receivers.front(), j);
    } else {
      const std::size_t r0 = tk.receivers.front(), r1 = tk.receivers.back();
      const std::string where = "receivers " + std::to_string(r0 + 1) + " to " + std::to_string(r1 + 1) + " at (" +
                                number_text(receivers[r0].x) + ", " + number_text(receivers[r0].y) + ") .. (" +
                                number_text(receivers[r1].x) + ", " + number_text(receivers[r1].y) + ") m, " +
                                number_text(freqs[j]) + " Hz";
      fatal::set_where(where.c_str());
      std::vector<csamt1d::Point> points;
      for (std::size_t r : tk.receivers) points.push_back(receivers[r]);
      std::vector<csamt1d::Response> rs;
      const bool shared_ok =
          run_evaluation([&] { rs = csamt1d::evaluate(model, points, freqs[j], nullptr, integration); }).ok();
      fatal::set_where(nullptr);
      for (std::size_t n = 0; n < tk.receivers.size(); ++n) {
        const std::size_t r = tk.receivers[n];
        if (!shared_ok) {
          // Receiver by receiver, so that each failure is its own (the
          // numbers of the others are the same either way).
          ok = evaluate_one(r, j) && ok;
          if (!ok && stop_on_failure) break;
          continue;
        }
        const std::size_t i = r * nf + j;
        out.responses[i] = rs[n];
        out.status[i] = EvaluationStatus{};
        mark_reliability(out.status[i], reliability(rs[n].tensor, rs[n].tensor_errors));
      }
    }
    evaluated += tk.receivers.size();
    if (stop_on_failure && !ok) throw StopAtFailure{};
  };
  out.complete = run_on_pool(tasks.size(), workers, task, progress, total, [&] { return evaluated.load(); }).complete;
  out.evaluated = evaluated.load();
  return out;
}

}  // namespace csamt::survey
