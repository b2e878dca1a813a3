// Cost of one surface-coefficient evaluation for a three-layer and a ten-layer
// anisotropic earth, at a small wavenumber (every layer followed) and a large
// one (the chain cut inside the first layer), solved as the filter grid does
// (EarthSolve::legacy_grid: Gauss-Jordan inverses, 12/kr depth) and as every
// other path does (EarthSolve::standard: closed-form inverses, attenuation
// depth), side by side.

#include <benchmark/benchmark.h>

#include <sstream>
#include <vector>

#include "earth/surface_coefficients.hpp"
#include "earth/earth.hpp"

namespace {

std::vector<csamt::Layer> layers_model(int n) {
  std::vector<csamt::Layer> layers;
  for (int m = 1; m <= n; ++m)
    layers.push_back({(m % 2 == 1) ? 0.01 : 0.3, (m % 3 == 0) ? 0.7 : 1.6, 50.0 * m});
  return layers;
}

void bench(benchmark::State& state, int layers, double kr, csamt::EarthSolve solve) {
  std::ostringstream messages;
  const csamt::Earth earth(layers_model(layers), 10.0);
  const csamt::WavenumberPair k = csamt::wavenumber_pair(0.8 * kr, 0.6 * kr);
  for (auto _ : state) {
    const csamt::SurfaceCoefficients c = csamt::surface_coefficients(earth, k, &messages, solve);
    benchmark::DoNotOptimize(c);
  }
}

// Small kr: all layers followed.  Large kr: 12/kr = 12 m (legacy grid) and
// 19.2 m (standard, the first layer at lamda 1.6), inside the first layer.
constexpr auto legacy_grid = csamt::EarthSolve::legacy_grid;
constexpr auto standard = csamt::EarthSolve::standard;
BENCHMARK_CAPTURE(bench, three_layers_small_kr/legacy_grid, 3, 1e-5, legacy_grid);
BENCHMARK_CAPTURE(bench, three_layers_small_kr/standard, 3, 1e-5, standard);
BENCHMARK_CAPTURE(bench, three_layers_large_kr/legacy_grid, 3, 1.0, legacy_grid);
BENCHMARK_CAPTURE(bench, three_layers_large_kr/standard, 3, 1.0, standard);
BENCHMARK_CAPTURE(bench, ten_layers_small_kr/legacy_grid, 10, 1e-5, legacy_grid);
BENCHMARK_CAPTURE(bench, ten_layers_small_kr/standard, 10, 1e-5, standard);
BENCHMARK_CAPTURE(bench, ten_layers_large_kr/legacy_grid, 10, 1.0, legacy_grid);
BENCHMARK_CAPTURE(bench, ten_layers_large_kr/standard, 10, 1.0, standard);

}  // namespace
