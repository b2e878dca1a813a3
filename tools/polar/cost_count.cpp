// One polar::fields call at polar::options_for, for instruction counts:
//   cost_count EARTH F RECEIVERS
// EARTH 0: the example (100 ohm m 500 m / 10 ohm m lamda 1.5 300 m / 500 ohm m);
// 1: a 200 m lamda 6 cover (0.01 S/m over 0.1 S/m, 300 m, over 0.002 S/m).
// F in Hz; RECEIVERS 1: (1000, 500) m; 50: (1000, 500) .. (1000, 5000) m.
// Prints E_x of the x dipole at the first receiver and its estimate.
// Build and count from the repository root after building the library:
//   g++ -std=c++20 -O2 -I. -Isrc -Iinclude tools/polar/cost_count.cpp build/libcsamt1d.a -o build/polar_cost_count
//   for a in "0 1 1" "0 1 50" "0 10000 1" "0 10000 50" "1 1 1" "1 1 50" "1 10000 1"; do
//     valgrind --tool=callgrind --callgrind-out-file=/dev/null build/polar_cost_count $a 2>&1 | grep Collected; done
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "earth/earth.hpp"
#include "polar/polar.hpp"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int e = std::atoi(argv[1]);
  const double f = std::atof(argv[2]);
  const int count = std::atoi(argv[3]);
  const csamt::Layer example[] = {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}};
  const csamt::Layer cover6[] = {{0.01, 6.0, 200.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}};
  std::vector<csamt::polar::Receiver> rx;
  if (count == 1)
    rx.push_back({1000.0, 500.0});
  else
    for (int i = 0; i < count; ++i) rx.push_back({1000.0, 500.0 + 4500.0 * i / (count - 1)});
  const auto r = csamt::polar::fields(csamt::Earth(e == 0 ? example : cover6, f), rx);
  std::printf("%.17g %g\n", r[0].fields.x.ex.real(), r[0].error_e);
}
