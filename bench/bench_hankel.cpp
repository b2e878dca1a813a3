// The isotropic Hankel path against the library's grid integration on the same
// earth and receivers: the example's three layers made isotropic (100 ohm m,
// 500 m over 10 ohm m, 300 m over a 500 ohm m basement).
//   BM_HankelSweep / BM_GridSweep   the nine-frequency run (10 kHz .. 0.1 mHz) at (1000, 1000) m;
//                                   items/s = evaluations (receiver x frequency) per second
//   BM_HankelProfile/N/f            N receivers of a profile from (1000, 500) to (1000, 5000) m at
//                                   one frequency (f code 0: 1 Hz, 1: 10 kHz) in one call: the
//                                   survey sharing's cost, N = 1 against N = 50
//   BM_HankelShareRatio/f           the same 1 and 50 receivers timed side by side in every iteration
//                                   (counter fifty_over_one: the 50-receiver call over the 1-receiver call)
//   BM_GridOne/f                    one csamt1d::fields evaluation at (1000, 500) m
//   BM_Ratio                        grid time over Hankel time per evaluation, both timed in the same
//                                   iteration (counter grid_over_hankel)
// The sweeps also run on every core (one evaluation sequence per thread, real
// time), which shows how the throughput scales.  Run on one core:
//   taskset -c 3 build/bench_hankel --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "earth/earth.hpp"
#include "hankel/hankel.hpp"

namespace {

namespace hk = csamt::hankel;

const std::vector<csamt::Layer> layers{{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}};

// The Hankel path at one frequency, the earth value formed in the call as the API does.
std::vector<hk::Result> hankel_fields(double f, const std::vector<hk::Receiver>& rx) {
  return hk::fields(csamt::Earth(layers, f), rx);
}
const double sweep[9] = {1e4, 1e3, 1e2, 1e1, 1.0, 1e-1, 1e-2, 1e-3, 1e-4};

csamt1d::Model grid_model() { return csamt1d::Model({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}); }

void BM_HankelSweep(benchmark::State& state) {
  for (auto _ : state)
    for (double f : sweep) benchmark::DoNotOptimize(hankel_fields(f, {{1000.0, 1000.0}}));
  state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_HankelSweep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HankelSweep)->ThreadPerCpu()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GridSweep(benchmark::State& state) {
  const csamt1d::Model m = grid_model();
  for (auto _ : state)
    for (double f : sweep) benchmark::DoNotOptimize(csamt1d::fields(m, 1000.0, 1000.0, f));
  state.SetItemsProcessed(state.iterations() * 9);
}
BENCHMARK(BM_GridSweep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridSweep)->ThreadPerCpu()->UseRealTime()->Iterations(1)->Unit(benchmark::kMillisecond);

double frequency(int code) { return code == 0 ? 1.0 : 1e4; }

void BM_HankelProfile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<hk::Receiver> rx;
  for (int i = 0; i < n; ++i) rx.push_back({1000.0, n == 1 ? 500.0 : 500.0 + 4500.0 * i / (n - 1)});
  const double f = frequency(static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(hankel_fields(f, rx));
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_HankelProfile)->Args({1, 0})->Args({50, 0})->Args({1, 1})->Args({50, 1})->Unit(benchmark::kMicrosecond);

std::vector<hk::Receiver> profile(int n) {
  std::vector<hk::Receiver> rx;
  for (int i = 0; i < n; ++i) rx.push_back({1000.0, n == 1 ? 500.0 : 500.0 + 4500.0 * i / (n - 1)});
  return rx;
}

// One call for 1 receiver and one for 50 in every iteration, so that their
// ratio is taken under the same load.
void BM_HankelShareRatio(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const double f = frequency(static_cast<int>(state.range(0)));
  const std::vector<hk::Receiver> one = profile(1), fifty = profile(50);
  double t1 = 0.0, t50 = 0.0;
  for (auto _ : state) {
    const auto a = clock::now();
    benchmark::DoNotOptimize(hankel_fields(f, one));
    const auto b = clock::now();
    benchmark::DoNotOptimize(hankel_fields(f, fifty));
    const auto c = clock::now();
    t1 += std::chrono::duration<double>(b - a).count();
    t50 += std::chrono::duration<double>(c - b).count();
  }
  state.counters["fifty_over_one"] = t50 / t1;
}
BENCHMARK(BM_HankelShareRatio)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_GridOne(benchmark::State& state) {
  const csamt1d::Model m = grid_model();
  const double f = frequency(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(csamt1d::fields(m, 1000.0, 500.0, f));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GridOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Both integrations timed side by side in every iteration, so that the ratio
// is taken under the same load: one grid evaluation against 20 Hankel
// evaluations of the same receiver and frequency (1 Hz and 10 kHz alternately).
void BM_Ratio(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  const csamt1d::Model m = grid_model();
  double grid = 0.0, hankel = 0.0;
  int i = 0;
  for (auto _ : state) {
    const double f = (i++ % 2 == 0) ? 1.0 : 1e4;
    const auto t0 = clock::now();
    benchmark::DoNotOptimize(csamt1d::fields(m, 1000.0, 1000.0, f));
    const auto t1 = clock::now();
    for (int k = 0; k < 20; ++k) benchmark::DoNotOptimize(hankel_fields(f, {{1000.0, 1000.0}}));
    const auto t2 = clock::now();
    grid += std::chrono::duration<double>(t1 - t0).count();
    hankel += std::chrono::duration<double>(t2 - t1).count() / 20.0;
  }
  state.counters["grid_over_hankel"] = grid / hankel;
}
BENCHMARK(BM_Ratio)->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace
