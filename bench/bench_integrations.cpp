// The integrations on the same models and receivers, through the library API
// and the survey tool's pool, in one run:
//   models     iso:   three isotropic layers, 100 ohm m 500 m / 10 ohm m 300 m / 500 ohm m
//              aniso: the shipped example (second layer lamda 1.5); no Hankel path
//   workloads  sweep:   one receiver at (1000, 1000) m at the nine frequencies 10 kHz .. 0.1 mHz
//              profile: 50 receivers from (1000, 500) to (1000, 5000) m at 1 Hz
//   BM_Survey/<integration>/<model>/<workload>/<threads>
//              run_survey with 1 worker (one core) or one per core; counter
//              s_per_eval = wall time per evaluation (receiver x frequency);
//              integration 0 grid, 1 hankel, 2 polar, 3 automatic
//              (what the survey tool and the API take by default)
//   BM_HankelShare/<f>    the Hankel path's shared samples: 1 and 50 receivers of the
//              profile in one call at 1 Hz (f 0) and 10 kHz (f 1); counter
//              profile_over_one = cost of the 50 over the cost of 1, timed alternately
//   BM_Ratios  one core, every integration timed in the same iteration on the same
//              work: grid_over_hankel (iso sweep, iso profile), and on the
//              anisotropic model grid_over_polar, grid_over_auto (sweep, profile),
//              on a lamda 4 cover grid_over_auto (strong_*), and the automatic
//              choice on a lamda 6 cover over its cost on the example
//              (lamda6_auto_over_example_auto, sweep and profile)
// Run: build/bench_integrations (a few minutes).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "survey/survey.hpp"

namespace {

using csamt1d::Integration;
namespace sv = csamt::survey;

csamt1d::Model model(bool anisotropic) {
  return csamt1d::Model({{0.01, 1.0, 500.0}, {0.1, anisotropic ? 1.5 : 1.0, 300.0}, {0.002, 1.0, 0.0}});
}

const std::vector<double> sweep_freqs = {1e4, 1e3, 1e2, 1e1, 1.0, 1e-1, 1e-2, 1e-3, 1e-4};

std::vector<sv::Receiver> profile(int n) {
  std::vector<sv::Receiver> rx;
  for (int i = 0; i < n; ++i) rx.push_back({1000.0, n == 1 ? 500.0 : 500.0 + 4500.0 * i / (n - 1)});
  return rx;
}

struct Work {
  std::vector<sv::Receiver> receivers;
  std::vector<double> freqs;
};
Work work(int code) { return code == 0 ? Work{{{1000.0, 1000.0}}, sweep_freqs} : Work{profile(50), {1.0}}; }

const Integration integrations[] = {Integration::grid, Integration::hankel, Integration::polar,
                                    Integration::automatic};

// range(0): 0 grid, 1 hankel, 2 polar, 3 automatic; range(1): 0 iso, 1 aniso;
// range(2): 0 sweep, 1 profile; range(3): threads (0: one per core).
void BM_Survey(benchmark::State& state) {
  const Integration in = integrations[state.range(0)];
  const csamt1d::Model m = model(state.range(1) != 0);
  const Work w = work(static_cast<int>(state.range(2)));
  const unsigned threads = static_cast<unsigned>(state.range(3));
  for (auto _ : state) benchmark::DoNotOptimize(sv::run_survey(m, w.receivers, w.freqs, threads, {}, false, in));
  const double evals = static_cast<double>(w.receivers.size() * w.freqs.size());
  state.counters["s_per_eval"] =
      benchmark::Counter(evals, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
// grid: a few iterations (0.4-1 s each); hankel: as many as needed.
BENCHMARK(BM_Survey)
    ->ArgNames({"integration", "aniso", "profile", "threads"})
    ->ArgsProduct({{0}, {0, 1}, {0, 1}, {1, 0}})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Survey)
    ->ArgNames({"integration", "aniso", "profile", "threads"})
    ->ArgsProduct({{1}, {0}, {0, 1}, {1, 0}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
// polar and automatic on the anisotropic model (automatic on the isotropic one
// is the Hankel path above).
BENCHMARK(BM_Survey)
    ->ArgNames({"integration", "aniso", "profile", "threads"})
    ->ArgsProduct({{2, 3}, {1}, {0, 1}, {1, 0}})
    ->Iterations(2)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

using clock_type = std::chrono::steady_clock;
double seconds_since(clock_type::time_point t0) {
  return std::chrono::duration<double>(clock_type::now() - t0).count();
}

// Wall time of f(), the median of `reps` runs.
template <class F>
double timed(int reps, F&& f) {
  std::vector<double> t;
  for (int i = 0; i < reps; ++i) {
    const auto t0 = clock_type::now();
    f();
    t.push_back(seconds_since(t0));
  }
  std::sort(t.begin(), t.end());
  return t[t.size() / 2];
}

void BM_HankelShare(benchmark::State& state) {
  const csamt1d::Model m = model(false);
  const double f = state.range(0) == 0 ? 1.0 : 1e4;
  std::vector<csamt1d::Point> one = {{1000.0, 500.0}}, fifty;
  for (const auto& r : profile(50)) fifty.push_back({r.x, r.y});
  double t1 = 0.0, t50 = 0.0;
  for (auto _ : state) {
    t1 += timed(5, [&] { benchmark::DoNotOptimize(csamt1d::evaluate(m, one, f)); });
    t50 += timed(5, [&] { benchmark::DoNotOptimize(csamt1d::evaluate(m, fifty, f)); });
  }
  state.counters["one_ms"] = 1e3 * t1 / static_cast<double>(state.iterations());
  state.counters["profile_ms"] = 1e3 * t50 / static_cast<double>(state.iterations());
  state.counters["profile_over_one"] = t50 / t1;
}
BENCHMARK(BM_HankelShare)->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

// Every integration on one core in the same iteration: the ratios under the
// same load.
void BM_Ratios(benchmark::State& state) {
  const csamt1d::Model iso = model(false), aniso = model(true);
  const Work sweep = work(0), prof = work(1);
  auto run = [](const csamt1d::Model& m, const Work& w, Integration in) {
    benchmark::DoNotOptimize(sv::run_survey(m, w.receivers, w.freqs, 1, {}, false, in));
  };
  double g_s = 0, h_s = 0, g_p = 0, h_p = 0, g_an = 0, p_an = 0, u_an = 0;
  double g_anp = 0, p_anp = 0, u_anp = 0;
  double g_st = 0, u_st = 0, g_stp = 0, u_stp = 0, u_l6 = 0, u_l6p = 0;
  const csamt1d::Model strong({{0.01, 4.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  const csamt1d::Model lamda6({{0.01, 6.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  for (auto _ : state) {
    g_s += timed(1, [&] { run(iso, sweep, Integration::grid); });
    h_s += timed(9, [&] { run(iso, sweep, Integration::hankel); });
    g_p += timed(1, [&] { run(iso, prof, Integration::grid); });
    h_p += timed(9, [&] { run(iso, prof, Integration::hankel); });
    g_an += timed(1, [&] { run(aniso, sweep, Integration::grid); });
    p_an += timed(1, [&] { run(aniso, sweep, Integration::polar); });
    u_an += timed(1, [&] { run(aniso, sweep, Integration::automatic); });
    g_anp += timed(1, [&] { run(aniso, prof, Integration::grid); });
    p_anp += timed(1, [&] { run(aniso, prof, Integration::polar); });
    u_anp += timed(1, [&] { run(aniso, prof, Integration::automatic); });
    g_st += timed(1, [&] { run(strong, sweep, Integration::grid); });
    u_st += timed(1, [&] { run(strong, sweep, Integration::automatic); });
    g_stp += timed(1, [&] { run(strong, prof, Integration::grid); });
    u_stp += timed(1, [&] { run(strong, prof, Integration::automatic); });
    u_l6 += timed(1, [&] { run(lamda6, sweep, Integration::automatic); });
    u_l6p += timed(1, [&] { run(lamda6, prof, Integration::automatic); });
  }
  state.counters["sweep_grid_over_hankel"] = g_s / h_s;
  state.counters["profile_grid_over_hankel"] = g_p / h_p;
  state.counters["aniso_grid_over_polar"] = g_an / p_an;
  state.counters["aniso_grid_over_auto"] = g_an / u_an;
  state.counters["aniso_profile_grid_over_polar"] = g_anp / p_anp;
  state.counters["aniso_profile_grid_over_auto"] = g_anp / u_anp;
  state.counters["strong_grid_over_auto"] = g_st / u_st;
  state.counters["strong_profile_grid_over_auto"] = g_stp / u_stp;
  state.counters["lamda6_auto_over_example_auto"] = u_l6 / u_an;
  state.counters["lamda6_profile_auto_over_example_auto"] = u_l6p / u_anp;
}
BENCHMARK(BM_Ratios)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
