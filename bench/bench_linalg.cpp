// Cost of the small complex solvers at the orders the surface coefficients
// use: the Gauss-Jordan inverse of the 4 x 4 and 6 x 6 propagation matrices,
// and the factorise-and-solve of the 3 x 3 boundary system.

#include <benchmark/benchmark.h>

#include <random>
#include <sstream>
#include <vector>

#include "linalg/lu_factorisation.hpp"
#include "linalg/gauss_jordan_inverse.hpp"

namespace {

using csamt::cplx;

// Random complex matrix with a dominant diagonal (well conditioned, no stop).
std::vector<cplx> test_matrix(int n, unsigned seed) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<cplx> m(static_cast<std::size_t>(n * n));
  for (cplx& v : m) v = cplx(u(gen), u(gen));
  for (int i = 0; i < n; ++i) m[static_cast<std::size_t>(i + n * i)] += cplx(2.0 * n, 0.5);
  return m;
}

void BM_gauss_jordan_inverse(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  const std::vector<cplx> a = test_matrix(n, 7);
  std::vector<cplx> ainv(a.size());
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    csamt::gauss_jordan_inverse(a.data(), ainv.data(), n);
    benchmark::DoNotOptimize(ainv.data());
  }
}
BENCHMARK(BM_gauss_jordan_inverse)->Arg(4)->Arg(6);

void BM_lu_factor_solve_3(benchmark::State& state) {
  const std::vector<cplx> a = test_matrix(3, 11);
  const std::vector<cplx> b = {cplx(1.0, -1.0), cplx(0.5, 2.0), cplx(-3.0, 0.25)};
  std::vector<cplx> x(3);
  csamt::LuFactors<3> lu;
  std::ostringstream out;
  for (auto _ : state) {
    benchmark::DoNotOptimize(a.data());
    csamt::lu_factor(lu, 3, a.data(), &out);
    csamt::lu_solve(lu, 3, b.data(), x.data());
    benchmark::DoNotOptimize(x.data());
  }
}
BENCHMARK(BM_lu_factor_solve_3);

}  // namespace
