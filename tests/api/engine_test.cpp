// The evaluation engine: chunks of receivers sharing kernel samples give each
// cell the numbers of its own evaluate() call for any number of threads; a
// failure is its own cell's, found again inside a failed chunk; the lowest
// failure with stop_on_failure does not depend on the threads; cancellation,
// progress and the workers' hooks; a feed of ranges added while it runs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <bit>
#include <chrono>
#include <cfenv>
#include <cstdint>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

#include "csamt1d/engine.hpp"

namespace {

using csamt1d::CellOutcome;
using csamt1d::Integration;
using csamt1d::Model;
using csamt1d::Point;

bool same_bits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }
bool same_bits(csamt1d::cplx a, csamt1d::cplx b) {
  return same_bits(a.real(), b.real()) && same_bits(a.imag(), b.imag());
}

csamt1d::RunOptions with(unsigned threads, bool stop_on_failure = false,
                         const csamt1d::CancelToken* cancel = nullptr) {
  csamt1d::RunOptions o;
  o.threads = threads;
  o.stop_on_failure = stop_on_failure;
  o.cancel = cancel;
  return o;
}

void expect_same(const csamt1d::Response& r, const csamt1d::Response& e) {
  EXPECT_EQ(r.integration, e.integration);
  const csamt1d::DipoleFields* fr[] = {&r.fields.x, &r.fields.y};
  const csamt1d::DipoleFields* fe[] = {&e.fields.x, &e.fields.y};
  for (int s = 0; s < 2; ++s) {
    for (auto [a, b] : {std::pair{fr[s]->ex, fe[s]->ex}, std::pair{fr[s]->ey, fe[s]->ey},
                        std::pair{fr[s]->hx, fe[s]->hx}, std::pair{fr[s]->hy, fe[s]->hy},
                        std::pair{fr[s]->hz, fe[s]->hz}}) {
      EXPECT_TRUE(same_bits(a, b)) << a << " vs " << b;
    }
  }
  EXPECT_TRUE(same_bits(r.tensor_errors.zxy, e.tensor_errors.zxy) || (r.tensor_errors.zxy != r.tensor_errors.zxy));
  EXPECT_TRUE(same_bits(r.sounding[csamt1d::yx].rho_a, e.sounding[csamt1d::yx].rho_a));
}

// 20 receivers on a profile (chunks of the Hankel path on the isotropic
// earth, of the polar path on the anisotropic one) and two off it.
std::vector<Point> profile() {
  std::vector<Point> p;
  for (int k = 0; k < 20; ++k) p.push_back({300.0 + 150.0 * k, 1000.0});
  p.push_back({-2000.0, 35.0});
  p.push_back({40.0, -900.0});
  return p;
}

TEST(Engine, ChunkedCellsAreTheirOwnEvaluationsForAnyThreads) {
  fedisableexcept(FE_ALL_EXCEPT);
  const std::vector<Model> models = {Model({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}),
                                     Model({{0.05, 1.4, 120.0}, {0.001, 1.0, 0.0}})};
  const std::vector<Point> receivers = profile();
  const std::vector<double> freqs = {1000.0, 3.0};
  const csamt1d::Work work{models, receivers, freqs, Integration::automatic};
  for (unsigned threads : {1u, 3u, 16u}) {
    SCOPED_TRACE(::testing::Message() << "threads " << threads);
    csamt1d::RunOptions options;
    options.threads = threads;
    const csamt1d::RunResult r = csamt1d::run(work, options);
    ASSERT_EQ(r.responses.size(), work.cells());
    EXPECT_TRUE(r.complete());
    EXPECT_EQ(r.failures(), 0u);
    EXPECT_LE(r.threads, threads);
    for (std::size_t i = 0; i < work.cells(); ++i) {
      SCOPED_TRACE(::testing::Message() << "cell " << i);
      const Point& p = receivers[work.receiver_of(i)];
      const double f = freqs[work.freq_of(i)];
      const csamt1d::Response e = csamt1d::evaluate(models[work.model_of(i)], p.x, p.y, f);
      EXPECT_EQ(e.integration, work.model_of(i) == 0 ? Integration::hankel : Integration::polar);
      EXPECT_EQ(r.responses[i].x, p.x);
      EXPECT_EQ(r.responses[i].freq, f);
      expect_same(r.responses[i], e);
    }
  }
}

// Cells that fail each in their own way, among good ones in the same chunks.
struct FailureCase {
  const char* name;
  Point receiver;
  CellOutcome outcome;
  Integration integration;  // hankel and polar put the receiver in a chunk with the others
};

TEST(Engine, EachFailureIsItsOwnCellsAndTheOthersRun) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model model({{0.01, 1.0, 0.0}});
  const FailureCase cases[] = {
      {"at the source", {0.0, 0.0}, CellOutcome::refused_receiver, Integration::automatic},
      {"at the source in a polar chunk", {0.0, 0.0}, CellOutcome::refused_receiver, Integration::polar},
      {"not finite", {std::numeric_limits<double>::infinity(), 5.0}, CellOutcome::refused_receiver,
       Integration::hankel},
      {"beyond 1e6 m", {2e6, 0.0}, CellOutcome::refused_point, Integration::automatic},
      {"beyond 1e6 m in a Hankel chunk", {2e6, 0.0}, CellOutcome::refused_point, Integration::hankel},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Point> receivers = profile();
    receivers.insert(receivers.begin() + 7, c.receiver);
    const std::vector<double> freqs = {10.0};
    const csamt1d::Work work{std::span<const Model>(&model, 1), receivers, freqs, c.integration};
    for (unsigned threads : {1u, 4u}) {
      const csamt1d::RunResult r = csamt1d::run(work, with(threads));
      EXPECT_TRUE(r.complete());
      EXPECT_EQ(r.failures(), 1u);
      ASSERT_EQ(r.first_failure(), std::optional<std::size_t>(7));
      EXPECT_EQ(r.status[7].outcome, c.outcome);
      EXPECT_NE(r.status[7].message.find("receiver at"), std::string::npos) << r.status[7].message;
      EXPECT_TRUE(r.status[7].error != nullptr);
      EXPECT_EQ(r.responses[7].x, c.receiver.x);
      for (std::size_t i = 0; i < receivers.size(); ++i) {
        if (i == 7) continue;
        EXPECT_TRUE(r.status[i].ok()) << i;
        expect_same(r.responses[i],
                    csamt1d::evaluate(model, receivers[i].x, receivers[i].y, 10.0, nullptr, c.integration));
      }
    }
  }
}

TEST(Engine, StopOnFailureFindsTheLowestFailureWhateverTheThreads) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model good({{0.01, 1.0, 0.0}});
  const Model metal({{1e40, 1.0, 100.0}, {0.01, 1.0, 0.0}});  // singular mode matrices
  const std::vector<Model> models = {good, metal, good};
  // The failing receiver is the last one of the profile, at the second
  // frequency: its cell lies above cells of the first frequency's chunks
  // that start later.
  std::vector<Point> receivers = profile();
  receivers.back() = {0.0, 0.0};
  const std::vector<double> freqs = {100.0, 1.0};
  const csamt1d::Work work{models, receivers, freqs, Integration::automatic};
  const std::size_t expected = (0 * receivers.size() + receivers.size() - 1) * freqs.size() + 0;
  for (unsigned threads : {1u, 2u, 7u}) {
    SCOPED_TRACE(::testing::Message() << "threads " << threads);
    const csamt1d::RunResult r = csamt1d::run(work, with(threads, true));
    ASSERT_EQ(r.first_failure(), std::optional<std::size_t>(expected));
    EXPECT_EQ(r.status[expected].outcome, CellOutcome::refused_receiver);
    for (std::size_t i = 0; i < expected; ++i) EXPECT_TRUE(r.status[i].ok()) << i;
    EXPECT_FALSE(r.complete());
    // The singular model's cells lie above: they may have started before the
    // failure was seen, or not.
    const CellOutcome above = r.status[receivers.size() * freqs.size()].outcome;
    EXPECT_TRUE(above == CellOutcome::not_run || above == CellOutcome::singular_matrix);
  }
  // Going on: every cell runs, the singular model's fail as such.
  const csamt1d::RunResult all = csamt1d::run(work, with(3));
  EXPECT_TRUE(all.complete());
  EXPECT_EQ(all.failures(), 2 + receivers.size() * freqs.size() + 2);
  EXPECT_EQ(all.status[receivers.size() * freqs.size() + 3].outcome, CellOutcome::singular_matrix);
}

TEST(Engine, CancelledAndProgressAndHooks) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model model({{0.01, 1.0, 300.0}, {0.1, 1.0, 0.0}});
  const std::vector<Point> receivers = profile();
  const std::vector<double> freqs = {1.0, 10.0, 100.0, 1000.0};
  const csamt1d::Work work{std::span<const Model>(&model, 1), receivers, freqs, Integration::grid};

  // A token cancelled before the run: no cell runs.
  csamt1d::CancelToken token;
  token.cancel();
  const csamt1d::RunResult none = csamt1d::run(work, with(2, false, &token));
  EXPECT_EQ(none.evaluated, 0u);
  EXPECT_TRUE(none.cancelled);
  EXPECT_EQ(none.status.front().outcome, CellOutcome::not_run);

  // A progress callback that throws cancels the run; its exception comes out.
  csamt1d::RunOptions stopping = with(2);
  stopping.progress_interval = std::chrono::milliseconds(1);
  std::size_t last_done = 0;
  stopping.progress = [&](std::size_t done, std::size_t total) {
    EXPECT_EQ(total, work.cells());
    EXPECT_GE(done, last_done);
    last_done = done;
    throw std::runtime_error("stop here");
  };
  EXPECT_THROW(csamt1d::run(work, stopping), std::runtime_error);

  // Hooks: worker_start once per worker, before/after around every call, and
  // an after hook that fails a cell (as a recovered trap does).
  std::mutex mutex;
  std::set<std::thread::id> started;
  std::atomic<int> befores{0}, afters{0};
  csamt1d::RunOptions hooked = with(3);
  hooked.hooks.worker_start = [&] {
    std::lock_guard<std::mutex> lock(mutex);
    started.insert(std::this_thread::get_id());
  };
  hooked.hooks.before = [&](const csamt1d::EvaluationCall& call) {
    ++befores;
    EXPECT_EQ(call.receivers.size(), 1u);  // the grid shares nothing
  };
  hooked.hooks.after = [&](csamt1d::CellStatus& s) {
    if (afters++ == 5) {
      s.outcome = CellOutcome::trap;
      s.trap_code = 3;
    }
  };
  std::size_t final_done = 0;
  hooked.progress = [&](std::size_t done, std::size_t) { final_done = done; };
  const csamt1d::RunResult h = csamt1d::run(work, hooked);
  EXPECT_EQ(started.size(), h.threads);
  EXPECT_EQ(h.threads, 3u);
  EXPECT_EQ(befores.load(), static_cast<int>(work.cells()));
  EXPECT_EQ(afters.load(), static_cast<int>(work.cells()));
  EXPECT_EQ(final_done, work.cells());
  EXPECT_EQ(h.failures(), 1u);
  const std::size_t trapped = *h.first_failure();
  EXPECT_EQ(h.status[trapped].outcome, CellOutcome::trap);
  EXPECT_EQ(h.status[trapped].trap_code, 3);
}

TEST(EngineFeed, RangesAddedWhileRunningAreEachCellOnceWithTheNumbersOfARun) {
  fedisableexcept(FE_ALL_EXCEPT);
  const std::vector<Model> models = {Model({{0.01, 1.0, 300.0}, {0.1, 1.0, 0.0}}),
                                     Model({{0.02, 1.3, 200.0}, {0.005, 1.0, 0.0}})};
  std::vector<Point> receivers = profile();
  receivers[4] = {0.0, 0.0};  // refused in every range that holds it
  const std::vector<double> freqs = {1.0, 10.0, 100.0};
  const csamt1d::Work work{models, receivers, freqs, Integration::automatic};
  const csamt1d::RunResult whole = csamt1d::run(work, with(2));
  const std::size_t n = work.cells();
  std::vector<int> seen(n, 0);
  std::set<std::size_t> begins;
  {
    csamt1d::Feed feed(work, with(4));
    EXPECT_EQ(feed.threads(), 4u);
    std::size_t next = 0, step = 1, finished = 0;
    // Two ranges in flight, of growing sizes (1, 2, 3, ...), as an MPI rank keeps them.
    const auto add = [&] {
      const csamt1d::CellRange r{next, std::min(n, next + step++)};
      next = r.end;
      feed.add(r);
    };
    add();
    add();
    feed.add({next, next});  // an empty range finishes at once
    while (finished < n) {
      feed.wait_for_change(std::chrono::milliseconds(50));
      ASSERT_EQ(feed.error(), nullptr);
      for (const csamt1d::FinishedRange& r : feed.take_finished()) {
        if (r.range.empty()) continue;
        EXPECT_TRUE(begins.insert(r.range.begin).second);
        ASSERT_EQ(r.status.size(), r.range.size());
        for (std::size_t i = r.range.begin; i < r.range.end; ++i) {
          ++seen[i];
          const std::size_t k = i - r.range.begin;
          EXPECT_EQ(r.status[k].outcome, whole.status[i].outcome) << i;
          if (r.status[k].ok()) expect_same(r.responses[k], whole.responses[i]);
        }
        finished += r.range.size();
        if (next < n) add();
      }
    }
    EXPECT_EQ(feed.unfinished(), 0u);
  }
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(seen[i], 1) << i;
}

TEST(EngineFeed, AHookThatThrowsStopsTheWorkersAndIsKept) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model model({{0.01, 1.0, 0.0}});
  const std::vector<Point> receivers = profile();
  const std::vector<double> freqs = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0};
  const csamt1d::Work work{std::span<const Model>(&model, 1), receivers, freqs, Integration::grid};
  std::atomic<int> calls{0};
  csamt1d::RunOptions options = with(3);
  options.hooks.before = [&](const csamt1d::EvaluationCall&) {
    if (calls++ == 5) throw std::runtime_error("call 5 failed");
  };
  csamt1d::Feed feed(work, options);
  feed.add({0, work.cells()});
  for (int k = 0; k < 500 && feed.error() == nullptr; ++k) feed.wait_for_change(std::chrono::milliseconds(10));
  ASSERT_NE(feed.error(), nullptr);
  EXPECT_THROW(std::rethrow_exception(feed.error()), std::runtime_error);
  const int after = calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(calls.load(), after);  // no call starts after the failure
  EXPECT_LT(after, static_cast<int>(work.cells()));
  EXPECT_TRUE(feed.take_finished().empty());
}

// In a child run as an unprivileged user under a process limit of `limit`
// (the child itself counts): the run with the workers the system grants, or
// on the calling thread alone when it grants none, each cell once and as a
// run without the limit computes it; exit 0 when so.
[[noreturn]] void run_under_thread_limit(rlim_t limit) {
  fedisableexcept(FE_ALL_EXCEPT);
  const Model model({{0.01, 1.0, 300.0}, {0.1, 1.0, 0.0}});
  const std::vector<Point> receivers = profile();
  const std::vector<double> freqs = {1.0, 10.0, 100.0, 1000.0, 1e4};
  const csamt1d::Work work{std::span<const Model>(&model, 1), receivers, freqs, Integration::automatic};
  const csamt1d::RunResult free_run = csamt1d::run(work, with(1));
  const auto uid = static_cast<uid_t>(40000 + ::getpid() % 20000);
  if (::setgid(uid) != 0 || ::setuid(uid) != 0) std::_Exit(3);
  const rlimit lim{limit, limit};
  if (::setrlimit(RLIMIT_NPROC, &lim) != 0) std::_Exit(3);
  const csamt1d::RunResult r = csamt1d::run(work, with(64));
  if (!r.complete() || r.failures() != 0 || r.threads >= 64) std::_Exit(4);
  for (std::size_t i = 0; i < work.cells(); ++i) {
    if (!same_bits(r.responses[i].tensor.zxy, free_run.responses[i].tensor.zxy)) std::_Exit(5);
  }
  if (limit == 1) {
    if (r.threads != 0) std::_Exit(6);  // the calling thread alone
    csamt1d::RunOptions strict = with(4);
    strict.run_on_caller_when_refused = false;
    try {
      csamt1d::run(work, strict);
      std::_Exit(7);
    } catch (const std::system_error&) {
    }
  }
  std::_Exit(0);
}

TEST(EngineDeathTest, RefusedThreadsLeaveTheRunToTheOthersOrTheCaller) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the child as an unprivileged user";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(run_under_thread_limit(4), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(run_under_thread_limit(1), ::testing::ExitedWithCode(0), "");
}

TEST(EnginePool, EveryTaskOnceAndAFalseOrAThrowStopsTheRest) {
  for (unsigned threads : {1u, 3u, 64u}) {
    for (std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{1000}}) {
      std::vector<std::atomic<int>> hits(count);
      std::atomic<unsigned> starts{0};
      csamt1d::RunOptions o = with(threads);
      o.hooks.worker_start = [&] { ++starts; };
      const csamt1d::TaskRun r = csamt1d::run_tasks(count, [&](std::size_t i) { return ++hits[i] > 0; }, o);
      EXPECT_EQ(r.ran, count);
      EXPECT_FALSE(r.stopped);
      EXPECT_LE(r.threads, std::min<std::size_t>(threads, count));
      EXPECT_EQ(starts.load(), r.threads);
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(hits[i].load(), 1) << threads << " " << i;
    }
    // A task that returns false: no task of higher index starts after it is
    // seen; on one worker none at all.
    std::atomic<int> ran{0};
    const csamt1d::TaskRun stopped = csamt1d::run_tasks(1000, [&](std::size_t i) { return ++ran, i != 10; }, with(threads));
    EXPECT_TRUE(stopped.stopped);
    if (threads == 1) {
      EXPECT_EQ(ran.load(), 11);
      EXPECT_EQ(stopped.ran, 11u);
    }
    // An exception is the run's fault, rethrown.
    EXPECT_THROW(csamt1d::run_tasks(
                     1000, [](std::size_t i) -> bool {
                       if (i == 10) throw std::logic_error("task 10");
                       return true;
                     },
                     with(threads)),
                 std::logic_error);
  }
}

}  // namespace
