// The evaluation engine: the plan of tasks (chunks of receivers that share
// kernel samples, single cells otherwise), a pool of workers that take the
// tasks in order from an atomic counter, and the calling thread reporting
// progress until they finish.
#include "csamt1d/engine.hpp"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace csamt1d {

std::size_t RunResult::failures() const noexcept {
  std::size_t n = 0;
  for (const CellStatus& s : status) n += !s.ok() && s.outcome != CellOutcome::not_run;
  return n;
}

std::optional<std::size_t> RunResult::first_failure() const noexcept {
  for (std::size_t i = 0; i < status.size(); ++i) {
    if (!status[i].ok() && status[i].outcome != CellOutcome::not_run) return i;
  }
  return std::nullopt;
}

namespace {

constexpr std::size_t no_cell = std::numeric_limits<std::size_t>::max();

// Receivers below this many per chunk do not pay for a shared sample set.
constexpr std::size_t min_chunk = 8;

struct Task {
  std::size_t model;
  std::size_t freq;
  std::vector<std::size_t> receivers;  // increasing
  std::size_t first_cell;              // the lowest cell of the task
};

// The tasks of the work for `workers` workers, by increasing first cell.
std::vector<Task> plan(const Work& w, unsigned workers) {
  const std::size_t nm = w.models.size(), nr = w.receivers.size(), nf = w.freqs.size();
  std::vector<Task> tasks;
  const std::size_t groups = nm * nf;
  if (groups == 0 || nr == 0) return tasks;
  // About two tasks per worker over all models and frequencies.
  const std::size_t wanted = (2 * static_cast<std::size_t>(workers) + groups - 1) / groups;
  std::vector<std::size_t> on_hankel, on_polar;
  for (std::size_t m = 0; m < nm; ++m) {
    for (std::size_t j = 0; j < nf; ++j) {
      on_hankel.clear();
      on_polar.clear();
      for (std::size_t r = 0; r < nr; ++r) {
        const Point& p = w.receivers[r];
        const Integration used = resolve_integration(w.models[m], p.x, p.y, w.freqs[j], w.integration);
        if (used == Integration::hankel) {
          on_hankel.push_back(r);
        } else if (used == Integration::polar) {
          on_polar.push_back(r);
        } else {
          tasks.push_back({m, j, {r}, 0});
        }
      }
      for (const std::vector<std::size_t>* shared : {&on_hankel, &on_polar}) {
        if (shared->empty()) continue;
        const std::size_t chunks =
            std::max<std::size_t>(1, std::min(wanted, (shared->size() + min_chunk - 1) / min_chunk));
        const std::size_t per = (shared->size() + chunks - 1) / chunks;
        for (std::size_t b = 0; b < shared->size(); b += per) {
          const auto first = shared->begin() + static_cast<std::ptrdiff_t>(b);
          const auto last = shared->begin() + static_cast<std::ptrdiff_t>(std::min(b + per, shared->size()));
          tasks.push_back({m, j, std::vector<std::size_t>(first, last), 0});
        }
      }
    }
  }
  for (Task& t : tasks) t.first_cell = (t.model * nr + t.receivers.front()) * nf + t.freq;
  std::stable_sort(tasks.begin(), tasks.end(),
                   [](const Task& a, const Task& b) { return a.first_cell < b.first_cell; });
  return tasks;
}

// The status of a failed evaluation from the exception it threw.
CellStatus failed_status(std::exception_ptr e) {
  CellStatus s;
  s.error = e;
  try {
    std::rethrow_exception(e);
  } catch (const ReceiverError& x) {
    s.outcome = CellOutcome::refused_receiver;
    s.message = x.what();
  } catch (const IntegrationError& x) {
    s.outcome = CellOutcome::refused_point;
    s.message = x.what();
  } catch (const SingularMatrixError& x) {
    s.outcome = CellOutcome::singular_matrix;
    s.message = x.what();
  } catch (const NumericalError& x) {
    s.outcome = CellOutcome::numerical;
    s.message = x.what();
  } catch (const std::bad_alloc&) {
    s.outcome = CellOutcome::memory;
    s.message = "out of memory";
  } catch (const std::invalid_argument& x) {
    s.outcome = CellOutcome::refused_argument;
    s.message = x.what();
  } catch (const std::exception& x) {
    s.outcome = CellOutcome::other;
    s.message = x.what();
  } catch (...) {
    s.outcome = CellOutcome::other;
    s.message = "unknown exception";
  }
  return s;
}

class Runner {
 public:
  Runner(const Work& work, const RunOptions& options, RunResult& out)
      : work_(work), options_(options), out_(out) {}

  void start_and_wait(unsigned workers) {
    tasks_ = plan(work_, workers);
    const std::size_t n = std::min<std::size_t>(workers, tasks_.size());
    std::vector<std::thread> pool;
    pool.reserve(n);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      running_ = static_cast<unsigned>(n);
    }
    for (std::size_t k = 0; k < n; ++k) {
      try {
        pool.emplace_back([this] { work(); });
      } catch (const std::system_error&) {
        // The system refused another thread (a process limit): go on with the
        // workers running.
        std::lock_guard<std::mutex> lock(mutex_);
        running_ -= static_cast<unsigned>(n - k);
        break;
      }
    }
    // No worker takes a task before every thread the system grants exists, so
    // the number of workers depends on the limit alone.
    {
      std::lock_guard<std::mutex> lock(mutex_);
      built_ = true;
    }
    built_cv_.notify_all();
    out_.threads = static_cast<unsigned>(pool.size());
    if (pool.empty() && !tasks_.empty()) {
      if (!options_.run_on_caller_when_refused) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "cannot start a worker thread");
      }
      work();
    }
    std::exception_ptr progress_error;
    if (options_.progress && !pool.empty()) {
      for (;;) {
        bool finished = false;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          finished = finished_cv_.wait_for(lock, options_.progress_interval, [this] { return running_ == 0; });
        }
        if (finished) break;
        try {
          options_.progress(evaluated_.load(std::memory_order_relaxed), out_.status.size());
        } catch (...) {
          progress_error = std::current_exception();
          halt_.store(true, std::memory_order_relaxed);
          break;
        }
      }
    }
    for (auto& t : pool) t.join();
    out_.evaluated = evaluated_.load();
    out_.cancelled = options_.cancel != nullptr && options_.cancel->cancelled();
    if (progress_error) std::rethrow_exception(progress_error);
    if (run_error_) std::rethrow_exception(run_error_);
    if (options_.progress) options_.progress(out_.evaluated, out_.status.size());
  }

 private:
  void work() {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      built_cv_.wait(lock, [this] { return built_; });
    }
    try {
      if (options_.hooks.worker_start) options_.hooks.worker_start();
      for (;;) {
        if (halt_.load(std::memory_order_relaxed)) break;
        if (options_.cancel != nullptr && options_.cancel->cancelled()) break;
        const std::size_t t = next_.fetch_add(1, std::memory_order_relaxed);
        if (t >= tasks_.size()) break;
        // Tasks come by increasing first cell: once one starts above the
        // lowest failure, every later one does.
        if (options_.stop_on_failure && tasks_[t].first_cell > lowest_failure_.load()) break;
        run_task(tasks_[t]);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!run_error_) run_error_ = std::current_exception();
      halt_.store(true, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) finished_cv_.notify_all();
  }

  std::size_t cell(const Task& t, std::size_t r) const {
    return (t.model * work_.receivers.size() + r) * work_.freqs.size() + t.freq;
  }

  void after(CellStatus& s) const {
    if (options_.hooks.after) options_.hooks.after(s);
  }

  void record_failure(std::size_t i, CellStatus s, const Task& t, std::size_t r) {
    const Point& p = work_.receivers[r];
    const double f = work_.freqs[t.freq];
    Response resp;
    resp.x = p.x;
    resp.y = p.y;
    resp.freq = f;
    resp.integration = resolve_integration(work_.models[t.model], p.x, p.y, f, work_.integration);
    out_.responses[i] = resp;
    out_.messages[i].clear();
    out_.status[i] = std::move(s);
    std::size_t seen = lowest_failure_.load();
    while (i < seen && !lowest_failure_.compare_exchange_weak(seen, i)) {
    }
  }

  void run_single(const Task& t, std::size_t r) {
    const std::size_t i = cell(t, r);
    const Point& p = work_.receivers[r];
    if (options_.hooks.before) options_.hooks.before({t.model, t.freq, std::span<const std::size_t>(&r, 1)});
    std::ostringstream text;
    CellStatus s;
    Response resp;
    try {
      resp = evaluate(work_.models[t.model], p.x, p.y, work_.freqs[t.freq], &text, work_.integration);
    } catch (...) {
      s = failed_status(std::current_exception());
    }
    after(s);
    if (!s.ok()) {
      record_failure(i, std::move(s), t, r);
      return;
    }
    out_.responses[i] = resp;
    out_.messages[i] = text.str();
    out_.status[i] = CellStatus{};
  }

  void run_task(const Task& t) {
    if (t.receivers.size() == 1) {
      run_single(t, t.receivers.front());
    } else {
      std::vector<Point> points;
      points.reserve(t.receivers.size());
      for (std::size_t r : t.receivers) points.push_back(work_.receivers[r]);
      if (options_.hooks.before) options_.hooks.before({t.model, t.freq, t.receivers});
      CellStatus s;
      std::vector<Response> rs;
      std::vector<std::string> messages;
      try {
        rs = evaluate(work_.models[t.model], points, work_.freqs[t.freq], &messages, work_.integration);
      } catch (...) {
        s = failed_status(std::current_exception());
      }
      after(s);
      for (std::size_t n = 0; n < t.receivers.size(); ++n) {
        const std::size_t r = t.receivers[n];
        if (!s.ok()) {
          // Receiver by receiver, so that each failure is its own (the
          // numbers of the others are the same either way).
          run_single(t, r);
          continue;
        }
        const std::size_t i = cell(t, r);
        out_.responses[i] = rs[n];
        out_.messages[i] = std::move(messages[n]);
        out_.status[i] = CellStatus{};
      }
    }
    evaluated_.fetch_add(t.receivers.size(), std::memory_order_relaxed);
  }

  const Work& work_;
  const RunOptions& options_;
  RunResult& out_;
  std::vector<Task> tasks_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> evaluated_{0};
  std::atomic<std::size_t> lowest_failure_{no_cell};
  std::atomic<bool> halt_{false};  // a fault of the run or of the progress callback
  std::mutex mutex_;
  std::condition_variable built_cv_;
  std::condition_variable finished_cv_;
  bool built_ = false;
  unsigned running_ = 0;
  std::exception_ptr run_error_;
};

}  // namespace

RunResult run(const Work& work, const RunOptions& options) {
  RunResult out;
  const std::size_t total = work.cells();
  out.responses.resize(total);
  out.messages.resize(total);
  out.status.resize(total);
  for (CellStatus& s : out.status) s.outcome = CellOutcome::not_run;
  unsigned workers = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  workers = std::min(workers, max_threads);
  Runner runner(work, options, out);
  runner.start_and_wait(workers);
  return out;
}

}  // namespace csamt1d
