// The evaluation engine: the plan of tasks (chunks of receivers that share
// kernel samples, single cells otherwise), a pool of workers that take the
// tasks in order from an atomic counter, and the calling thread reporting
// progress until they finish.
#include "csamt1d/engine.hpp"

#include <algorithm>
#include <condition_variable>
#include <deque>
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

// The tasks of cells [range.begin, range.end) of the work for `workers`
// workers, by increasing first cell.
std::vector<Task> plan(const Work& w, unsigned workers, CellRange range) {
  const std::size_t nr = w.receivers.size(), nf = w.freqs.size();
  std::vector<Task> tasks;
  if (range.empty()) return tasks;
  const std::size_t m0 = w.model_of(range.begin), m1 = w.model_of(range.end - 1) + 1;
  const std::size_t groups = (m1 - m0) * nf;
  // About two tasks per worker over all models and frequencies.
  const std::size_t wanted = (2 * static_cast<std::size_t>(workers) + groups - 1) / groups;
  const auto cell = [&](std::size_t m, std::size_t r, std::size_t j) { return (m * nr + r) * nf + j; };
  std::vector<std::size_t> on_hankel, on_polar;
  for (std::size_t m = m0; m < m1; ++m) {
    for (std::size_t j = 0; j < nf; ++j) {
      on_hankel.clear();
      on_polar.clear();
      for (std::size_t r = 0; r < nr; ++r) {
        const std::size_t i = cell(m, r, j);
        if (i < range.begin || i >= range.end) continue;
        const Point& p = w.receivers[r];
        const Integration used = resolve_integration(w.models[m], p.x, p.y, w.freqs[j], w.integration);
        if (used == Integration::hankel) {
          on_hankel.push_back(r);
        } else if (used == Integration::polar) {
          on_polar.push_back(r);
        } else {
          tasks.push_back({m, j, {r}, i});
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
          tasks.push_back({m, j, std::vector<std::size_t>(first, last), cell(m, *first, j)});
        }
      }
    }
  }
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

// Where the results of cells go: cell i at [i - base].
struct Slots {
  Response* responses;
  std::string* messages;
  CellStatus* status;
  std::size_t base;
};

// Evaluates one task into its slots, with the hooks around each call.
// Returns the lowest failing cell of the task (no_cell when none).
std::size_t evaluate_task(const Work& w, const Hooks& hooks, const Task& t, const Slots& out) {
  const std::size_t nr = w.receivers.size(), nf = w.freqs.size();
  const Model& model = w.models[t.model];
  const double f = w.freqs[t.freq];
  std::size_t lowest = no_cell;
  const auto after = [&](CellStatus& s) {
    if (hooks.after) hooks.after(s);
  };
  const auto single = [&](std::size_t r) {
    const std::size_t i = (t.model * nr + r) * nf + t.freq;
    const std::size_t k = i - out.base;
    const Point& p = w.receivers[r];
    if (hooks.before) hooks.before({t.model, t.freq, std::span<const std::size_t>(&r, 1)});
    std::ostringstream text;
    CellStatus s;
    Response resp;
    try {
      resp = evaluate(model, p.x, p.y, f, &text, w.integration);
    } catch (...) {
      s = failed_status(std::current_exception());
    }
    after(s);
    if (s.ok()) {
      out.responses[k] = resp;
      out.messages[k] = text.str();
      out.status[k] = CellStatus{};
      return;
    }
    Response blank;
    blank.x = p.x;
    blank.y = p.y;
    blank.freq = f;
    blank.integration = resolve_integration(model, p.x, p.y, f, w.integration);
    out.responses[k] = blank;
    out.messages[k].clear();
    out.status[k] = std::move(s);
    lowest = std::min(lowest, i);
  };
  if (t.receivers.size() == 1) {
    single(t.receivers.front());
    return lowest;
  }
  std::vector<Point> points;
  points.reserve(t.receivers.size());
  for (std::size_t r : t.receivers) points.push_back(w.receivers[r]);
  if (hooks.before) hooks.before({t.model, t.freq, t.receivers});
  CellStatus s;
  std::vector<Response> rs;
  std::vector<std::string> messages;
  try {
    rs = evaluate(model, points, f, &messages, w.integration);
  } catch (...) {
    s = failed_status(std::current_exception());
  }
  after(s);
  for (std::size_t n = 0; n < t.receivers.size(); ++n) {
    const std::size_t r = t.receivers[n];
    if (!s.ok()) {
      // Receiver by receiver, so that each failure is its own (the numbers
      // of the others are the same either way).
      single(r);
      continue;
    }
    const std::size_t k = (t.model * nr + r) * nf + t.freq - out.base;
    out.responses[k] = rs[n];
    out.messages[k] = std::move(messages[n]);
    out.status[k] = CellStatus{};
  }
  return lowest;
}

unsigned worker_count(const RunOptions& options) {
  const unsigned n = options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  return std::min(n, max_threads);
}

// What one task of the pool did: the lowest index at which it failed
// (no_cell: none) and the units it counts for progress.
struct TaskDone {
  std::size_t failed_at = no_cell;
  std::size_t units = 1;
};

// The pool: tasks 0 .. count-1 taken in order by the workers, key(t) the
// lowest index task t holds (increasing in t).  With `stop`, no task starts
// whose key lies above the lowest failure seen.
class Pool {
 public:
  Pool(const RunOptions& options, std::size_t count, std::function<std::size_t(std::size_t)> key,
       std::function<TaskDone(std::size_t)> task, bool stop, std::size_t units)
      : options_(options), count_(count), key_(std::move(key)), task_(std::move(task)), stop_(stop), units_(units) {}

  struct Outcome {
    unsigned threads = 0;
    std::size_t units_done = 0;
    bool cancelled = false;
  };

  Outcome start_and_wait(unsigned workers) {
    const std::size_t n = std::min<std::size_t>(workers, count_);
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
    Outcome out;
    out.threads = static_cast<unsigned>(pool.size());
    if (pool.empty() && count_ != 0) {
      if (!options_.run_on_caller_when_refused) {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again),
                                "cannot start a worker thread");
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        running_ = 1;  // the calling thread as the one worker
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
          options_.progress(done_.load(std::memory_order_relaxed), units_);
        } catch (...) {
          progress_error = std::current_exception();
          halt_.store(true, std::memory_order_relaxed);
          break;
        }
      }
    }
    for (auto& t : pool) t.join();
    out.units_done = done_.load();
    out.cancelled = options_.cancel != nullptr && options_.cancel->cancelled();
    if (progress_error) std::rethrow_exception(progress_error);
    if (run_error_) std::rethrow_exception(run_error_);
    if (options_.progress) options_.progress(out.units_done, units_);
    return out;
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
        if (t >= count_) break;
        // Tasks come by increasing key: once one starts above the lowest
        // failure, every later one does.
        if (stop_ && key_(t) > lowest_failure_.load()) break;
        const TaskDone d = task_(t);
        std::size_t seen = lowest_failure_.load();
        while (d.failed_at < seen && !lowest_failure_.compare_exchange_weak(seen, d.failed_at)) {
        }
        done_.fetch_add(d.units, std::memory_order_relaxed);
      }
    } catch (...) {
      std::lock_guard<std::mutex> lock(mutex_);
      if (!run_error_) run_error_ = std::current_exception();
      halt_.store(true, std::memory_order_relaxed);
    }
    std::lock_guard<std::mutex> lock(mutex_);
    if (--running_ == 0) finished_cv_.notify_all();
  }

  const RunOptions& options_;
  std::size_t count_;
  std::function<std::size_t(std::size_t)> key_;
  std::function<TaskDone(std::size_t)> task_;
  bool stop_;
  std::size_t units_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> done_{0};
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
  const unsigned workers = worker_count(options);
  const std::vector<Task> tasks = plan(work, workers, {0, total});
  const Slots slots{out.responses.data(), out.messages.data(), out.status.data(), 0};
  Pool pool(
      options, tasks.size(), [&tasks](std::size_t t) { return tasks[t].first_cell; },
      [&](std::size_t t) {
        return TaskDone{evaluate_task(work, options.hooks, tasks[t], slots), tasks[t].receivers.size()};
      },
      options.stop_on_failure, total);
  const Pool::Outcome o = pool.start_and_wait(workers);
  out.threads = o.threads;
  out.evaluated = o.units_done;
  out.cancelled = o.cancelled;
  return out;
}

TaskRun run_tasks(std::size_t count, const std::function<bool(std::size_t)>& task, const RunOptions& options) {
  Pool pool(
      options, count, [](std::size_t i) { return i; },
      [&task](std::size_t i) { return TaskDone{task(i) ? no_cell : i, 1}; }, true, count);
  const Pool::Outcome o = pool.start_and_wait(worker_count(options));
  return {o.units_done, o.threads, o.units_done < count, o.cancelled};
}

struct Feed::State {
  struct Queued {
    FinishedRange result;
    std::vector<Task> tasks;
    std::size_t next = 0;       // next task to start
    std::size_t remaining = 0;  // tasks not yet returned
  };

  State(const Work& w, const RunOptions& o) : work(w), options(o), workers(worker_count(o)) {}

  void run_worker() {
    try {
      if (options.hooks.worker_start) options.hooks.worker_start();
    } catch (...) {
      fail(std::current_exception());
      return;
    }
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      // The cancel token has no signal of its own: it is looked at every 50 ms.
      while (!(stop || error != nullptr || !queue.empty() || cancelled())) {
        work_cv.wait_for(lock, std::chrono::milliseconds(50));
      }
      if (stop || error != nullptr || cancelled()) return;
      std::shared_ptr<Queued> q = queue.front();
      const Task& t = q->tasks[q->next++];
      if (q->next == q->tasks.size()) queue.pop_front();
      lock.unlock();
      try {
        const Slots slots{q->result.responses.data(), q->result.messages.data(), q->result.status.data(),
                          q->result.range.begin};
        evaluate_task(work, options.hooks, t, slots);
      } catch (...) {
        fail(std::current_exception());
        return;
      }
      lock.lock();
      if (--q->remaining == 0) {
        finished.push_back(std::move(q->result));
        change_cv.notify_all();
      }
    }
  }

  bool cancelled() const { return options.cancel != nullptr && options.cancel->cancelled(); }

  void fail(std::exception_ptr e) {
    std::lock_guard<std::mutex> lock(mutex);
    if (!error) error = e;
    change_cv.notify_all();
    work_cv.notify_all();
  }

  const Work& work;
  RunOptions options;
  unsigned workers;
  mutable std::mutex mutex;
  std::condition_variable work_cv, change_cv;
  std::deque<std::shared_ptr<Queued>> queue;  // ranges with tasks not yet started
  std::vector<FinishedRange> finished;
  std::size_t unfinished = 0;
  bool stop = false;
  std::exception_ptr error;
  std::vector<std::thread> pool;
};

Feed::Feed(const Work& work, const RunOptions& options) : state_(std::make_unique<State>(work, options)) {
  State& st = *state_;
  st.pool.reserve(st.workers);
  for (unsigned k = 0; k < st.workers; ++k) {
    try {
      st.pool.emplace_back([&st] { st.run_worker(); });
    } catch (const std::system_error&) {
      // The system refused another thread: go on with those running.
      if (k == 0) throw;
      break;
    }
  }
}

Feed::~Feed() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->stop = true;
  }
  state_->work_cv.notify_all();
  for (auto& t : state_->pool) {
    if (t.joinable()) t.join();
  }
}

unsigned Feed::threads() const noexcept { return static_cast<unsigned>(state_->pool.size()); }

void Feed::add(CellRange r) {
  State& st = *state_;
  auto q = std::make_shared<State::Queued>();
  q->result.range = r;
  if (!r.empty()) {
    q->tasks = plan(st.work, threads(), r);
    q->remaining = q->tasks.size();
    q->result.responses.resize(r.size());
    q->result.messages.resize(r.size());
    q->result.status.resize(r.size());
    for (CellStatus& s : q->result.status) s.outcome = CellOutcome::not_run;
  }
  {
    std::lock_guard<std::mutex> lock(st.mutex);
    ++st.unfinished;
    if (q->tasks.empty()) {
      st.finished.push_back(std::move(q->result));
    } else {
      st.queue.push_back(std::move(q));
    }
  }
  st.work_cv.notify_all();
  st.change_cv.notify_all();
}

std::vector<FinishedRange> Feed::take_finished() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  std::vector<FinishedRange> out;
  out.swap(state_->finished);
  state_->unfinished -= out.size();
  return out;
}

std::size_t Feed::unfinished() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->unfinished;
}

void Feed::wait_for_change(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->change_cv.wait_for(lock, timeout,
                             [this] { return !state_->finished.empty() || state_->error != nullptr; });
}

std::exception_ptr Feed::error() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->error;
}

}  // namespace csamt1d
