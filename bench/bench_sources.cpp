// Cost of a transmitter's field at one receiver and frequency on the shipped
// example model: a point dipole (one integration of the unit dipoles) against
// a 2 km grounded wire seen from 3 km, 10 km and 100 m, side by side in one
// run.  The counter `evaluations` is the number of unit-dipole integrations;
// the time ratios follow it.
#include <benchmark/benchmark.h>

#include <string>

#include "csamt1d/csamt1d.hpp"
#include "sources/source_field.hpp"

namespace {

const csamt1d::Model& model() {
  static const csamt1d::Model m = csamt1d::Model::read_file(std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in");
  return m;
}

void run(benchmark::State& state, const csamt::sources::Source& src, double x, double y) {
  const double f = 100.0;
  const csamt::sources::UnitDipoleFields unit = [f](double dx, double dy) {
    return csamt1d::fields(model(), dx, dy, f);
  };
  std::size_t evaluations = 0;
  for (auto _ : state) {
    const auto out = csamt::sources::source_field(src, x, y, unit);
    evaluations = out.evaluations;
    benchmark::DoNotOptimize(out);
  }
  state.counters["evaluations"] = static_cast<double>(evaluations);
}

const csamt::sources::GroundedWire wire{-1000.0, 0.0, 1000.0, 0.0, 1.0};

void BM_PointDipole(benchmark::State& s) { run(s, csamt::sources::PointDipole{0.0, 0.0, 0.0, 1.0}, 1000.0, 3000.0); }
void BM_Wire2kmAt3km(benchmark::State& s) { run(s, wire, 1000.0, 3000.0); }
void BM_Wire2kmAt10km(benchmark::State& s) { run(s, wire, 1000.0, 10000.0); }
void BM_Wire2kmAt100m(benchmark::State& s) { run(s, wire, 300.0, 100.0); }

BENCHMARK(BM_PointDipole)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wire2kmAt3km)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wire2kmAt10km)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wire2kmAt100m)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
