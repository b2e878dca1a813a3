// Instruction counts of the Hankel path on the example earth made isotropic
// (100 ohm m, 500 m / 10 ohm m, 300 m / 500 ohm m): one receiver at
// (1000, 500) m and a 50-receiver profile (1000, 500) .. (1000, 5000) m, at
// 1 Hz and 10 kHz; and one receiver 20 km from the source under a conductive
// cover (2 ohm m, 20 m over 1000 ohm m) at 1 kHz, where the path takes its
// real-axis quadrature.  Per call = (count at 4 calls - count at 1 call) / 3,
// which leaves out the process's start and the filters' lag tables.
//   g++ -std=c++20 -O2 -ffp-contract=off -Isrc -Iinclude tools/hankel_filter/cost_profile.cpp
//     build/libcsamt1d.a -lpthread -o build/hankel_cost_profile
//   for m in 0 1 2 3 4; do for n in 1 4; do
//     valgrind --tool=callgrind --callgrind-out-file=/dev/null build/hankel_cost_profile $m $n 2>&1 | grep refs
//   done; done
// Modes: 0 one receiver 1 Hz, 1 one receiver 10 kHz, 2 profile 1 Hz, 3 profile 10 kHz, 4 the conductive cover.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "hankel/hankel.hpp"

namespace hk = csamt::hankel;

int main(int argc, char** argv) {
  if (argc < 3) return 1;
  const int mode = std::atoi(argv[1]), calls = std::atoi(argv[2]);
  std::vector<hk::Layer> earth{{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
  double f = mode % 2 == 0 ? 1.0 : 1e4;
  std::vector<hk::Receiver> rx;
  const int n = mode < 2 ? 1 : 50;
  for (int i = 0; i < n; ++i) rx.push_back({1000.0, n == 1 ? 500.0 : 500.0 + 4500.0 * i / (n - 1)});
  if (mode == 4) {
    earth = {{0.5, 20.0}, {1e-3, 0.0}};
    f = 1000.0;
    rx = {{20000.0, 0.0}};
  }
  double s = 0.0;
  for (int c = 0; c < calls; ++c) s += std::abs(hk::fields(earth, f, rx)[0].x_dipole.ex);
  std::printf("%g\n", s);
}
