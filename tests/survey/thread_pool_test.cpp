// The worker pool: every index exactly once whatever the number of threads,
// per-worker set-up, and the first failure reported after the workers stop.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <vector>

#include "survey/thread_pool.hpp"

namespace {

using csamt::survey::ParallelRun;
using csamt::survey::ParallelRun;

// Runs task(i) for i in [0, count) on `threads` workers and waits for them.
void parallel_for(std::size_t count, unsigned threads, const std::function<void(std::size_t)>& task,
                  const std::function<void()>& init = {}) {
  ParallelRun run(count, threads, task, init);
  run.wait();
}

TEST(ThreadPool, EveryIndexExactlyOnce) {
  for (unsigned threads : {1u, 3u, 8u, 64u}) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{7}, std::size_t{1000}}) {
      std::vector<std::atomic<int>> hits(count);
      std::atomic<int> inits{0};
      ParallelRun run(
          count, threads, [&](std::size_t i) { hits[i].fetch_add(1); }, [&] { inits.fetch_add(1); });
      EXPECT_LE(run.threads(), std::max<std::size_t>(1, count));
      EXPECT_LE(run.threads(), threads);
      run.wait();
      EXPECT_EQ(run.done(), count);
      EXPECT_EQ(static_cast<unsigned>(inits.load()), run.threads());
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(hits[i].load(), 1) << threads << " " << i;
    }
  }
}

TEST(ThreadPool, FirstFailureIsRethrownAndStopsTheRest) {
  for (unsigned threads : {1u, 4u}) {
    std::atomic<int> ran{0};
    EXPECT_THROW(parallel_for(1000, threads,
                              [&](std::size_t i) {
                                ran.fetch_add(1);
                                if (i == 10) throw std::runtime_error("task 10");
                              }),
                 std::runtime_error);
    // On one worker nothing starts after the failure.
    if (threads == 1) {
      EXPECT_EQ(ran.load(), 11);
    }
  }
  // A failing set-up is reported the same way.
  EXPECT_THROW(parallel_for(
                   10, 2, [](std::size_t) {}, [] { throw std::logic_error("init"); }),
               std::logic_error);
  EXPECT_GE(csamt::survey::default_threads(), 1u);
}

// Under a process limit the system refuses some of the threads: the run goes
// on with the workers it got (every index still exactly once), instead of
// ending the program.  The limit is set in a child running as an unprivileged
// user, since a privileged one is not held to it.  The limit counts every
// process and thread of that user, so the user is one of its own (a user id
// from the process id, no account behind it): other tests running at the same
// time as another unprivileged user cannot take the slots.  The workers wait
// until the pool is built, so none finishes and frees its slot early: the
// limit is met on every run (checked by running this test 200 times).
[[noreturn]] void run_under_thread_limit() {
  const auto uid = static_cast<uid_t>(40000 + ::getpid() % 20000);
  if (::setgid(uid) != 0 || ::setuid(uid) != 0) std::_Exit(3);
  const rlimit lim{4, 4};
  if (::setrlimit(RLIMIT_NPROC, &lim) != 0) std::_Exit(3);
  std::vector<std::atomic<int>> hits(500);
  ParallelRun run(hits.size(), 64, [&](std::size_t i) { hits[i].fetch_add(1); });
  const bool fewer = run.threads() < 64;
  run.wait();
  for (auto& h : hits) {
    if (h.load() != 1) std::_Exit(2);
  }
  std::_Exit(fewer ? 0 : 4);
}

TEST(ThreadPoolDeathTest, RefusedThreadsLeaveTheRunToTheOthers) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the child as an unprivileged user";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_under_thread_limit(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
