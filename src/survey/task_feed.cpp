/*
 * Runs queued index ranges on worker threads, with one mutex guarding the queue, the finished
 * list, the counters and the first exception. add() queues a range and wakes the workers, which
 * claim indices under the lock, run the task outside it and post the range after its last task
 * returns. The feeding thread sleeps in wait_for_change(), then collects with take_finished() and
 * checks error().
 */
#include "survey/task_feed.hpp"

#include <algorithm>
#include <system_error>

namespace csamt::survey {

TaskFeed::TaskFeed(unsigned threads, std::function<void()> init) : init_(std::move(init)) {
  const unsigned n = std::max(1u, threads);
  workers_.reserve(n);
  for (unsigned k = 0; k < n; ++k) {
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      // The system refused another thread: go on with those running.
      if (k == 0) throw;
      break;
    }
  }
}

TaskFeed::~TaskFeed() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that a worker about to sleep cannot miss the wakeup.
    stop_ = true;
  }
  work_cv_.notify_all();
  for (auto& t : workers_) {
    if (t.joinable()) t.join();
  }
}

void TaskFeed::add(TaskRange r, std::function<void(std::size_t)> task) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++unfinished_;
    if (r.empty()) {
      finished_.push_back(r);
    } else {
      auto e = std::make_shared<Entry>();
      e->range = r;
      e->task = std::move(task);
      e->next = r.begin;
      e->remaining = r.size();
      queue_.push_back(std::move(e));
    }
  }
  work_cv_.notify_all();
  change_cv_.notify_all();
}

std::vector<TaskRange> TaskFeed::take_finished() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<TaskRange> out;
  out.swap(finished_);
  unfinished_ -= out.size();
  return out;
}

std::size_t TaskFeed::unfinished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return unfinished_;
}

std::size_t TaskFeed::queued_tasks() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::size_t n = 0;
  for (const auto& e : queue_) n += e->range.end - e->next;
  return n;
}

void TaskFeed::wait_for_change(std::chrono::milliseconds timeout) {
  std::unique_lock<std::mutex> lock(mutex_);
  // Uncollected ranges or a recorded error end the wait at once.
  change_cv_.wait_for(lock, timeout, [this] { return !finished_.empty() || error_ != nullptr; });
}

std::exception_ptr TaskFeed::error() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

void TaskFeed::work() {
  try {
    if (init_) init_();
  } catch (...) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
    change_cv_.notify_all();
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_cv_.wait(lock, [this] { return stop_ || error_ != nullptr || !queue_.empty(); });
    // Tested before the queue, so tasks not yet started are dropped.
    if (stop_ || error_ != nullptr) return;
    // The shared pointer keeps the entry alive after it leaves the queue. For begin 5 and end 8,
    // the worker claiming 7 moves next to 8 and pops it while 5 or 6 may still run.
    std::shared_ptr<Entry> e = queue_.front();
    const std::size_t i = e->next++;
    if (e->next == e->range.end) queue_.pop_front();
    lock.unlock();
    try {
      e->task(i);
    } catch (...) {
      lock.lock();
      if (!error_) error_ = std::current_exception();
      change_cv_.notify_all();
      // Idle workers must wake to see the error and exit.
      work_cv_.notify_all();
      return;
    }
    lock.lock();
    if (--e->remaining == 0) {
      finished_.push_back(e->range);
      change_cv_.notify_all();
    }
  }
}

}  // namespace csamt::survey
