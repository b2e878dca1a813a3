// One frequency of the field integration on the shipped three-layer example
// model at the program's point (direct) and at a point of the turned frame.
#include <benchmark/benchmark.h>

#include <fstream>
#include <stdexcept>
#include <string>

#include "earth/earth.hpp"
#include "synthesis/fields.hpp"

namespace {

// examples/parame.in: the layer count, then sigmat, lamda, thickness per layer
// (no thickness for the basement), one layer per line.
csamt::LayerModel example_model() {
  std::ifstream in(std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in");
  csamt::LayerModel m;
  if (!(in >> m.mcap) || m.mcap < 1 || m.mcap > csamt::LayerModel::max_layers)
    throw std::runtime_error("examples/parame.in: no layer count");
  for (int i = 1; i <= m.mcap; ++i) {
    const int values = i == m.mcap ? 2 : 3;
    for (int v = 1; v <= values; ++v)
      if (!(in >> m.par(3 * (i - 1) + v))) throw std::runtime_error("examples/parame.in: short layer");
  }
  return m;
}

void run(benchmark::State& state, double x, double y, csamt::Integration how) {
  const double freq = state.range(0) == 0 ? 1.0 : 1e4;
  const csamt::Earth earth(example_model(), freq);
  for (auto _ : state) {
    const csamt::FieldPair out = csamt::integrate(earth, x, y, how);
    benchmark::DoNotOptimize(out);
  }
}

void BM_DirectOneFrequency(benchmark::State& state) { run(state, 1000.0, 1000.0, csamt::Integration::direct); }
void BM_RotatedOneFrequency(benchmark::State& state) { run(state, 1000.0, 0.0, csamt::Integration::rotated); }

// The full sweep of the program: nine frequencies from 10 kHz down to 1e-4 Hz.
void BM_DirectNineFrequencies(benchmark::State& state) {
  const csamt::LayerModel model = example_model();
  for (auto _ : state) {
    double f = 1e4;
    for (int n = 0; n < 9; ++n, f /= 10.0) {
      const csamt::FieldPair out = csamt::integrate(csamt::Earth(model, f), 1000.0, 1000.0);
      benchmark::DoNotOptimize(out);
    }
  }
}

}  // namespace

// Argument 0: 1 Hz; 1: 10 kHz.
BENCHMARK(BM_DirectOneFrequency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RotatedOneFrequency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectNineFrequencies)->Unit(benchmark::kMillisecond);
