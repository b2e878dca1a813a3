#include "survey/thread_pool.hpp"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace csamt::survey {

ParallelRun::ParallelRun(std::size_t count, unsigned threads, std::function<void(std::size_t)> task,
                         std::function<void()> init)
    : count_(count), task_(std::move(task)), init_(std::move(init)) {
  std::size_t n = std::max<std::size_t>(1, threads);
  n = std::min(n, std::max<std::size_t>(1, count));
  running_ = static_cast<unsigned>(n);
  workers_.reserve(n);
  for (std::size_t k = 0; k < n; ++k) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error& e) {
      // The system refused another thread (a process limit): carry on with the
      // workers already running, or report the failure when there are none.
      std::lock_guard<std::mutex> lock(mutex_);
      running_ -= static_cast<unsigned>(n - k);
      if (k == 0) throw std::system_error(e.code(), "cannot start a worker thread");
      break;
    }
  }
  // The workers wait for this: none takes a task (and so none can finish and
  // free its slot under a process limit) before every thread the system grants
  // has been created, so the number of workers depends on the limit alone.
  {
    std::lock_guard<std::mutex> lock(mutex_);
    built_ = true;
  }
  built_cv_.notify_all();
}

ParallelRun::~ParallelRun() {
  failed_.store(true);  // a run abandoned by an exception stops taking tasks
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
}

void ParallelRun::work() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    built_cv_.wait(lock, [this] { return built_; });
  }
  try {
    if (init_) init_();
    for (;;) {
      if (failed_.load(std::memory_order_relaxed)) break;
      const std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
      if (i >= count_) break;
      task_(i);
      done_.fetch_add(1, std::memory_order_relaxed);
    }
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
    failed_.store(true);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (--running_ == 0) finished_cv_.notify_all();
}

bool ParallelRun::wait_for(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  return finished_cv_.wait_for(lock, timeout, [this] { return running_ == 0; });
}

void ParallelRun::wait() {
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
  std::exception_ptr e;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    e = error_;
  }
  if (e) std::rethrow_exception(e);
}

unsigned default_threads() {
  // The cores this process may run on, which can be fewer than the machine has.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace csamt::survey
