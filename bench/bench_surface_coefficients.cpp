// Cost of one surface-coefficient evaluation for a three-layer and a ten-layer
// anisotropic earth, at a small wavenumber (every layer followed) and a large
// one (the chain truncated below 12/kr), with the mode matrices inverted by
// the Gauss-Jordan elimination (the filter grid's path) and in closed form
// (the default), side by side.

#include <benchmark/benchmark.h>

#include <sstream>

#include "earth/surface_coefficients.hpp"
#include "earth/earth.hpp"

namespace {

csamt::LayerModel layers_model(int n) {
  csamt::LayerModel model;
  model.mcap = n;
  for (int m = 1; m <= n; ++m) {
    model.par(3 * m - 2) = (m % 2 == 1) ? 0.01 : 0.3;  // sigma
    model.par(3 * m - 1) = (m % 3 == 0) ? 0.7 : 1.6;   // anisotropy
    model.par(3 * m) = 50.0 * m;                        // thickness
  }
  return model;
}

void bench(benchmark::State& state, int layers, double kr, csamt::ModeInverse method) {
  std::ostringstream messages;
  const csamt::Earth earth(layers_model(layers), 10.0);
  const csamt::WavenumberPair k = csamt::wavenumber_pair(0.8 * kr, 0.6 * kr);
  for (auto _ : state) {
    const csamt::SurfaceCoefficients c = csamt::surface_coefficients(earth, k, &messages, method);
    benchmark::DoNotOptimize(c);
  }
}

// Small kr: all layers followed.  Large kr: 12/kr = 12 m, inside the first layer.
constexpr auto elimination = csamt::ModeInverse::elimination;
constexpr auto closed_form = csamt::ModeInverse::closed_form;
BENCHMARK_CAPTURE(bench, three_layers_small_kr/elimination, 3, 1e-5, elimination);
BENCHMARK_CAPTURE(bench, three_layers_small_kr/closed_form, 3, 1e-5, closed_form);
BENCHMARK_CAPTURE(bench, three_layers_large_kr/elimination, 3, 1.0, elimination);
BENCHMARK_CAPTURE(bench, three_layers_large_kr/closed_form, 3, 1.0, closed_form);
BENCHMARK_CAPTURE(bench, ten_layers_small_kr/elimination, 10, 1e-5, elimination);
BENCHMARK_CAPTURE(bench, ten_layers_small_kr/closed_form, 10, 1e-5, closed_form);
BENCHMARK_CAPTURE(bench, ten_layers_large_kr/elimination, 10, 1.0, elimination);
BENCHMARK_CAPTURE(bench, ten_layers_large_kr/closed_form, 10, 1.0, closed_form);

}  // namespace
