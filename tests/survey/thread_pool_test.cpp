// The worker pool: every index exactly once whatever the number of threads,
// per-worker set-up, and the first failure reported after the workers stop.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "survey/thread_pool.hpp"

namespace {

using csamt::survey::ParallelRun;
using csamt::survey::parallel_for;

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

}  // namespace
