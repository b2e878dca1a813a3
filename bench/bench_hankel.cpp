// The isotropic Hankel path against the library's grid integration on the same
// earth: the example's three layers made isotropic (100 ohm m, 500 m over
// 10 ohm m, 300 m over a 500 ohm m basement).
//   BM_HankelSweep            the nine-frequency run (10 kHz .. 0.1 mHz) at (1000, 1000)
//   BM_GridSweep              the same with csamt1d::fields, for the ratio
//   BM_HankelProfile/N/f      N receivers of a profile from (1000, 500) to (1000, 5000) at one
//                             frequency in one call (N = 1 and 50: the survey sharing's ratio)
//   BM_GridOne/f              one csamt1d::fields evaluation at that frequency
// Run on one core: build/bench_hankel --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "hankel/hankel.hpp"

namespace {

namespace hk = csamt::hankel;

const std::vector<hk::Layer> earth{{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
const double sweep[9] = {1e4, 1e3, 1e2, 1e1, 1.0, 1e-1, 1e-2, 1e-3, 1e-4};

csamt1d::Model grid_model() { return csamt1d::Model({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}); }

void BM_HankelSweep(benchmark::State& state) {
  for (auto _ : state)
    for (double f : sweep) benchmark::DoNotOptimize(hk::fields(earth, f, {{1000.0, 1000.0}}));
}
BENCHMARK(BM_HankelSweep)->Unit(benchmark::kMillisecond);

void BM_GridSweep(benchmark::State& state) {
  const csamt1d::Model m = grid_model();
  for (auto _ : state)
    for (double f : sweep) benchmark::DoNotOptimize(csamt1d::fields(m, 1000.0, 1000.0, f));
}
BENCHMARK(BM_GridSweep)->Unit(benchmark::kMillisecond);

double frequency(int code) { return code == 0 ? 1.0 : 1e4; }

void BM_HankelProfile(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<hk::Receiver> rx;
  for (int i = 0; i < n; ++i) rx.push_back({1000.0, n == 1 ? 500.0 : 500.0 + 4500.0 * i / (n - 1)});
  const double f = frequency(static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(hk::fields(earth, f, rx));
  state.counters["receivers"] = n;
}
BENCHMARK(BM_HankelProfile)->Args({1, 0})->Args({50, 0})->Args({1, 1})->Args({50, 1})->Unit(benchmark::kMicrosecond);

void BM_GridOne(benchmark::State& state) {
  const csamt1d::Model m = grid_model();
  const double f = frequency(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(csamt1d::fields(m, 1000.0, 500.0, f));
}
BENCHMARK(BM_GridOne)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
