// Time per evaluation (one receiver, one frequency, both dipoles) of the grid
// and of the accurate integration, side by side in one run, on one core, over
// the same earths and receivers: the shipped three-layer example (anisotropic
// second layer, lamda 1.5) and its isotropic twin, at a receiver on the
// diagonal (both direct), one at 17 degrees (grid direct, accurate diagonal
// frame) and one on the x axis (both turned).  Counter `evals`: kernel
// evaluations per integration.
#include <benchmark/benchmark.h>

#include <vector>

#include "accurate/core_adapter.hpp"
#include "earth/earth.hpp"
#include "synthesis/fields.hpp"

namespace {

std::vector<csamt::Layer> model(bool anisotropic) {
  return {{0.01, 1.0, 500.0}, {0.1, anisotropic ? 1.5 : 1.0, 300.0}, {0.002, 1.0, 0.0}};
}

constexpr double receivers[3][2] = {{1000.0, 1000.0}, {1000.0, 300.0}, {1000.0, 0.0}};

// range(0): receiver 0..2; range(1): 1 anisotropic, 0 isotropic.
void BM_Grid(benchmark::State& state) {
  const auto& r = receivers[state.range(0)];
  const csamt::Earth earth(model(state.range(1) != 0), 10.0);
  for (auto _ : state) benchmark::DoNotOptimize(csamt::integrate(earth, r[0], r[1]));
  state.counters["evals"] = r[1] == 0.0 || r[0] / r[1] > 10.0 ? 2.0 * 116 * 116 : 116.0 * 116;
}

void BM_Accurate(benchmark::State& state) {
  const auto& r = receivers[state.range(0)];
  const csamt::Earth earth(model(state.range(1) != 0), 10.0);
  long evals = 0;
  for (auto _ : state) {
    const auto out = csamt::accurate::integrate_layered(earth, r[0], r[1]);
    evals = out.evaluations;
    benchmark::DoNotOptimize(out);
  }
  state.counters["evals"] = static_cast<double>(evals);
}

}  // namespace

BENCHMARK(BM_Grid)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accurate)->ArgsProduct({{0, 1, 2}, {1, 0}})->Unit(benchmark::kMillisecond);
