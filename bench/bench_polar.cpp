// The polar integration (angular harmonics, order-n Hankel transforms) beside
// the library's grid integration on the example model (100 ohm m, 500 m over
// 10 ohm m with lamda 1.5, 300 m over a 500 ohm m basement).
//   BM_Grid/f                 one csamt::integrate evaluation at (1000, 500) m
//   BM_Polar/f/M/N            one receiver at (1000, 500) m, M directions per quadrant, orders to N
//                             (32/64 is what polar::options_for takes on the example)
//   BM_PolarProfile/f/M/N     50 receivers from (1000, 500) to (1000, 5000) m in one call
//   BM_Ratio/f/M/N            grid time over polar time per evaluation, timed in the same iteration
//   BM_Default/e/f/R          polar::fields at polar::options_for, R receivers (1: (1000, 500) m; 50: the
//                             profile above) on earth e: 0 the example, 1 a 200 m lamda 6 cover
//                             (0.01 S/m over 0.1 S/m over 0.002 S/m), 2 the same at lamda 1/6,
//                             3 at lamda 10, 4 at lamda 1/10
//   BM_DefaultRatio/e/f/R     time of earth e over that of the example, both timed in the same iteration
// f code 0: 1 Hz, 1: 10 kHz.  Run on one core:
//   taskset -c 3 build/bench_polar --benchmark_min_time=0.5
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "synthesis/fields.hpp"

namespace {

csamt::Earth example(int code) {
  const csamt::Layer lm[] = {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}};
  return csamt::Earth(lm, code == 0 ? 1.0 : 1e4);
}

void BM_Grid(benchmark::State& st) {
  const csamt::Earth e = example(static_cast<int>(st.range(0)));
  for (auto _ : st) benchmark::DoNotOptimize(csamt::integrate(e, 1000.0, 500.0));
  st.SetItemsProcessed(st.iterations());
}
BENCHMARK(BM_Grid)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Polar(benchmark::State& st) {
  const csamt::Earth e = example(static_cast<int>(st.range(0)));
  const csamt::polar::Options o{static_cast<int>(st.range(1)), static_cast<int>(st.range(2))};
  for (auto _ : st) benchmark::DoNotOptimize(csamt::polar::fields(e, {{1000.0, 500.0}}, o));
  st.SetItemsProcessed(st.iterations());
}
// Frequency code, directions, orders of the single-receiver runs.
void settings(benchmark::internal::Benchmark* b) {
  b->Args({0, 16, 24})->Args({0, 32, 48})->Args({0, 32, 64})->Args({0, 48, 96});
  b->Args({1, 16, 24})->Args({1, 32, 64})->Args({1, 48, 96})->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Polar)->Args({0, 8, 16})->Apply(settings);

void BM_PolarProfile(benchmark::State& st) {
  const csamt::Earth e = example(static_cast<int>(st.range(0)));
  const csamt::polar::Options o{static_cast<int>(st.range(1)), static_cast<int>(st.range(2))};
  std::vector<csamt::polar::Receiver> rx;
  for (int i = 0; i < 50; ++i) rx.push_back({1000.0, 500.0 + 4500.0 * i / 49.0});
  for (auto _ : st) benchmark::DoNotOptimize(csamt::polar::fields(e, rx, o));
  st.SetItemsProcessed(st.iterations() * 50);
}
BENCHMARK(BM_PolarProfile)->Args({0, 16, 24})->Args({1, 16, 24})->Unit(benchmark::kMillisecond);

void BM_Ratio(benchmark::State& st) {
  const csamt::Earth e = example(static_cast<int>(st.range(0)));
  const csamt::polar::Options o{static_cast<int>(st.range(1)), static_cast<int>(st.range(2))};
  double tg = 0.0, tp = 0.0;
  for (auto _ : st) {
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(csamt::integrate(e, 1000.0, 500.0));
    const auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(csamt::polar::fields(e, {{1000.0, 500.0}}, o));
    const auto t2 = std::chrono::steady_clock::now();
    tg += std::chrono::duration<double>(t1 - t0).count();
    tp += std::chrono::duration<double>(t2 - t1).count();
  }
  st.counters["grid_over_polar"] = tg / tp;
}
BENCHMARK(BM_Ratio)->Apply(settings);

// Earth e (see above) at frequency code f.
csamt::Earth earth(int e, int f) {
  if (e == 0) return example(f);
  const double lamda[] = {1.0, 6.0, 1.0 / 6.0, 10.0, 0.1};
  const csamt::Layer layers[] = {{0.01, lamda[e], 200.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}};
  return csamt::Earth(layers, f == 0 ? 1.0 : 1e4);
}

std::vector<csamt::polar::Receiver> receivers(int count) {
  if (count == 1) return {{1000.0, 500.0}};
  std::vector<csamt::polar::Receiver> rx;
  for (int i = 0; i < count; ++i) rx.push_back({1000.0, 500.0 + 4500.0 * i / (count - 1)});
  return rx;
}

void BM_Default(benchmark::State& st) {
  const csamt::Earth e = earth(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  const auto rx = receivers(static_cast<int>(st.range(2)));
  for (auto _ : st) benchmark::DoNotOptimize(csamt::polar::fields(e, rx));
  st.SetItemsProcessed(st.iterations() * static_cast<long>(rx.size()));
}
void earths(benchmark::internal::Benchmark* b) {
  for (int e : {0, 1, 2, 3, 4})
    for (int f : {0, 1})
      for (int r : {1, 50}) b->Args({e, f, r});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_Default)->Apply(earths);

void BM_DefaultRatio(benchmark::State& st) {
  const csamt::Earth ex = earth(0, static_cast<int>(st.range(1)));
  const csamt::Earth e = earth(static_cast<int>(st.range(0)), static_cast<int>(st.range(1)));
  const auto rx = receivers(static_cast<int>(st.range(2)));
  double t0 = 0.0, t1 = 0.0;
  for (auto _ : st) {
    const auto a = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(csamt::polar::fields(ex, rx));
    const auto b = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(csamt::polar::fields(e, rx));
    const auto c = std::chrono::steady_clock::now();
    t0 += std::chrono::duration<double>(b - a).count();
    t1 += std::chrono::duration<double>(c - b).count();
  }
  st.counters["over_example"] = t1 / t0;
}
void ratio_earths(benchmark::internal::Benchmark* b) {
  for (int e : {1, 2, 3, 4})
    for (int f : {0, 1})
      for (int r : {1, 50}) b->Args({e, f, r});
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_DefaultRatio)->Apply(ratio_earths);

}  // namespace
