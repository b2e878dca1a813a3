// One frequency of the field integration on the shipped three-layer example
// model at the program's point (direct) and at a point of the turned frame.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "earth/earth.hpp"
#include "io/model_input.hpp"
#include "synthesis/fields.hpp"

namespace {

// examples/parame.in, read by the program's reader.
std::vector<csamt::Layer> example_model() {
  return csamt::layers_of(csamt::read_model_file(std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in"));
}

void run(benchmark::State& state, double x, double y, csamt::GridFrame frame) {
  const double freq = state.range(0) == 0 ? 1.0 : 1e4;
  const csamt::Earth earth(example_model(), freq);
  for (auto _ : state) {
    const csamt::Fields out = csamt::integrate(earth, x, y, frame);
    benchmark::DoNotOptimize(out);
  }
}

void BM_DirectOneFrequency(benchmark::State& state) { run(state, 1000.0, 1000.0, csamt::GridFrame::direct); }
void BM_TurnedOneFrequency(benchmark::State& state) { run(state, 1000.0, 0.0, csamt::GridFrame::turned); }

// The full sweep of the program: nine frequencies from 10 kHz down to 1e-4 Hz.
void BM_DirectNineFrequencies(benchmark::State& state) {
  const std::vector<csamt::Layer> model = example_model();
  for (auto _ : state) {
    double f = 1e4;
    for (int n = 0; n < 9; ++n, f /= 10.0) {
      const csamt::Fields out = csamt::integrate(csamt::Earth(model, f), 1000.0, 1000.0);
      benchmark::DoNotOptimize(out);
    }
  }
}

}  // namespace

// Argument 0: 1 Hz; 1: 10 kHz.
BENCHMARK(BM_DirectOneFrequency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurnedOneFrequency)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectNineFrequencies)->Unit(benchmark::kMillisecond);
