// Wall time of a survey: a 20-receiver line at 41 frequencies (five per decade
// from 10 kHz to 0.1 mHz) on the example model, on one thread and on every
// core.  The second run reports its parallel efficiency against the first,
// t(1) / (N t(N)).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <string>

#include "csamt1d/csamt1d.hpp"
#include "survey/options.hpp"
#include "survey/survey.hpp"
#include "survey/evaluation_pool.hpp"

namespace {

namespace sv = csamt::survey;

double one_thread_seconds = 0.0;

// CPU time of the whole process (every thread), seconds.
double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         1e-6 * static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

void BM_SurveyLine(benchmark::State& state) {
  const auto model = csamt1d::Model::read_file(std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in");
  const auto opt = sv::parse_options({"--model", "parame.in", "--line", "1000,500,1000,5000,20", "--decades",
                                      "0.0001,10000,5"});
  const unsigned threads = state.range(0) == 0 ? sv::default_threads() : static_cast<unsigned>(state.range(0));
  double seconds = 0.0;
  double cpu = 0.0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const double cpu_start = process_cpu_seconds();
    auto result = sv::run_survey(model, opt.receivers, opt.freqs, threads);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu = process_cpu_seconds() - cpu_start;
    benchmark::DoNotOptimize(result.responses.data());
  }
  const double evaluations = static_cast<double>(opt.receivers.size() * opt.freqs.size());
  state.counters["threads"] = threads;
  state.counters["evaluations"] = evaluations;
  state.counters["ms_per_evaluation"] = 1e3 * seconds / evaluations;
  // CPU time per evaluation: equal at every thread count when the threads do
  // not slow each other; a wall time growing faster than this means the cores
  // were busy with something else.
  state.counters["cpu_ms_per_evaluation"] = 1e3 * cpu / evaluations;
  if (threads == 1) one_thread_seconds = seconds;
  if (threads > 1 && one_thread_seconds > 0.0) {
    state.counters["speedup"] = one_thread_seconds / seconds;
    state.counters["efficiency"] = one_thread_seconds / (threads * seconds);
  }
}

// One thread first: the others compare themselves with it.  Arg 0: one thread
// per core.
BENCHMARK(BM_SurveyLine)->Arg(1)->Arg(4)->Arg(8)->Arg(0)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
