// A fixed set of worker threads that share out the indices 0..count-1: each
// worker takes the next index as soon as it is free, so uneven evaluations
// balance themselves.  Results go wherever the task writes them (by index), so
// the outcome does not depend on the number of threads or on the order in
// which the tasks finish.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace csamt::survey {

class ParallelRun {
 public:
  // Starts `threads` workers (at least 1, at most count; fewer when the system
  // refuses some).  The workers begin once all are created.  Each worker runs
  // `init` once, then task(i) for the indices it takes.  After a task throws,
  // no further tasks start; wait() rethrows the first exception.
  ParallelRun(std::size_t count, unsigned threads, std::function<void(std::size_t)> task,
              std::function<void()> init = {});
  ~ParallelRun();

  ParallelRun(const ParallelRun&) = delete;
  ParallelRun& operator=(const ParallelRun&) = delete;

  std::size_t count() const noexcept { return count_; }
  std::size_t done() const noexcept { return done_.load(std::memory_order_relaxed); }
  unsigned threads() const noexcept { return static_cast<unsigned>(workers_.size()); }

  // Waits up to `timeout` for every worker to finish; true when they have.
  bool wait_for(std::chrono::milliseconds timeout);

  // Joins the workers; rethrows the first exception of a task or of init.
  void wait();

 private:
  void work();

  std::size_t count_;
  std::function<void(std::size_t)> task_;
  std::function<void()> init_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::size_t> done_{0};
  std::atomic<bool> failed_{false};
  std::mutex mutex_;
  std::condition_variable finished_cv_;
  std::condition_variable built_cv_;
  bool built_ = false;  // every worker has been created (or refused)
  unsigned running_ = 0;
  std::exception_ptr error_;
  std::vector<std::thread> workers_;
};

// The default number of workers: one per core the system reports (1 when it
// reports none).
unsigned default_threads();

}  // namespace csamt::survey
