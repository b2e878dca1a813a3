// Cost of one surface-coefficient evaluation for a three-layer and a ten-layer
// anisotropic earth, at a small wavenumber (every layer followed) and a large
// one (the chain truncated below 12/kr).

#include <benchmark/benchmark.h>

#include <sstream>

#include "common/records.hpp"
#include "earth/coefficients.hpp"

namespace {

using csamt::Coefficients;
using csamt::Records;

void set_layers(Records& rec, int n) {
  rec.model = csamt::LayerModel{};
  rec.model.mcap = n;
  for (int m = 1; m <= n; ++m) {
    rec.model.par(3 * m - 2) = (m % 2 == 1) ? 0.01 : 0.3;  // sigmat
    rec.model.par(3 * m - 1) = (m % 3 == 0) ? 0.7 : 1.6;   // lamda
    rec.model.par(3 * m) = 50.0 * m;                        // thickness
  }
}

void bench(benchmark::State& state, int layers, double kr) {
  Records rec;
  std::ostringstream messages;
  rec.messages = &messages;
  set_layers(rec, layers);
  csamt::set_frequency(rec, 10.0);
  const double kx = 0.8 * kr, ky = 0.6 * kr;
  rec.blockk = {kx, ky, kx * kx, ky * ky, 0.0, kx * kx + ky * ky};
  rec.blockk.kr = std::sqrt(rec.blockk.kr2);
  Coefficients c{};
  for (auto _ : state) {
    csamt::coeffi(rec, c);
    benchmark::DoNotOptimize(c);
  }
}

// Small kr: all layers followed.  Large kr: 12/kr = 12 m, inside the first layer.
BENCHMARK_CAPTURE(bench, three_layers_small_kr, 3, 1e-5);
BENCHMARK_CAPTURE(bench, three_layers_large_kr, 3, 1.0);
BENCHMARK_CAPTURE(bench, ten_layers_small_kr, 10, 1e-5);
BENCHMARK_CAPTURE(bench, ten_layers_large_kr, 10, 1.0);

}  // namespace
