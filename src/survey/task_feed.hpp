// A pool of worker threads fed with ranges of task indices while it runs: the
// workers take the tasks of the oldest range first, one index at a time, and
// a range is reported finished once all its tasks have returned.  The thread
// that feeds the pool (the one that talks to the other processes of an MPI
// job) keeps a range or two queued ahead, so that the workers never wait for
// the next range to arrive.
//
// A task that throws stops the pool: no further task starts, the running ones
// finish, and error() gives the first exception.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace csamt::survey {

struct TaskRange {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const noexcept { return end - begin; }
  bool empty() const noexcept { return end <= begin; }
};

class TaskFeed {
 public:
  // Starts `threads` workers (at least 1; fewer when the system refuses more,
  // std::system_error when it refuses the first).  Each runs `init` once.
  explicit TaskFeed(unsigned threads, std::function<void()> init = {});
  ~TaskFeed();

  TaskFeed(const TaskFeed&) = delete;
  TaskFeed& operator=(const TaskFeed&) = delete;

  unsigned threads() const noexcept { return static_cast<unsigned>(workers_.size()); }

  // Queues range r; its tasks are task(r.begin) ... task(r.end - 1).  An
  // empty range is finished at once.
  void add(TaskRange r, std::function<void(std::size_t)> task);

  // The ranges finished since the last call, in the order they finished.
  std::vector<TaskRange> take_finished();

  // Ranges added and not yet returned by take_finished.
  std::size_t unfinished() const;

  // Tasks of the queued ranges not yet started.
  std::size_t queued_tasks() const;

  // Waits until a range finishes or a task fails, at most `timeout`.
  void wait_for_change(std::chrono::milliseconds timeout);

  // The first exception a task threw, null while none has.
  std::exception_ptr error() const;

 private:
  struct Entry {
    TaskRange range;
    std::function<void(std::size_t)> task;
    std::size_t next = 0;       // next index to start
    std::size_t remaining = 0;  // tasks not yet returned
  };

  void work();

  mutable std::mutex mutex_;
  std::condition_variable work_cv_;
  std::condition_variable change_cv_;
  std::deque<std::shared_ptr<Entry>> queue_;  // ranges with tasks not yet started
  std::vector<TaskRange> finished_;
  std::size_t unfinished_ = 0;
  bool stop_ = false;
  std::exception_ptr error_;
  std::function<void()> init_;
  std::vector<std::thread> workers_;
};

}  // namespace csamt::survey
