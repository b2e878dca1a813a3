// The polar path's own estimates on moderately anisotropic earths:
// models with layers (cover, middle layer, basement) at lamda 1/4 .. 4,
// receivers at 10 m .. 12 km on 13 azimuths of the first quadrant (every 7.5
// degrees), 0.01 Hz .. 1 kHz, at polar::options_for; the largest estimate of E
// and H per model and frequency, and where E's is.  The estimate: filter b,
// the coarser inner rule and the truncated orders against the result, the
// bound on truncated and aliased harmonics, and the floor of 1e-6
// (src/polar/polar.hpp).
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -Isrc tools/polar/estimate_sweep.cpp build/libcsamt1d.a
//     -o build/polar_estimate_sweep && build/polar_estimate_sweep > tools/polar/estimate_sweep.out
#include <algorithm>
#include <cstdio>
#include <cmath>
#include <vector>
#include <array>
#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "csamt1d/constants.hpp"
int main() {
  std::vector<std::pair<const char*, std::array<double,3>>> models{
    {"1/3 cover", {1.0/3, 1.0, 1.0}}, {"3 middle", {1.0, 3.0, 1.0}}, {"1/3 middle", {1.0, 1.0/3, 1.0}},
    {"0.5 cover, 3 middle", {0.5, 3.0, 1.0}}, {"1/3 cover, 1/3 middle, 3 basement", {1.0/3, 1.0/3, 3.0}}, {"1/3 half-space", {1.0/3, 1.0/3, 1.0/3}},
    {"3 cover", {3.0, 1.0, 1.0}}, {"4 cover", {4.0, 1.0, 1.0}}, {"1/4 cover", {0.25, 1.0, 1.0}},
    {"2 cover, 1/4 middle", {2.0, 0.25, 1.0}}, {"4 half-space", {4.0, 4.0, 4.0}}};
  for (auto& m : models) {
    const csamt::Layer lm[] = {{0.01, m.second[0], 500.0}, {0.1, m.second[1], 300.0}, {0.002, m.second[2], 0.0}};
    for (double f : {0.01, 1.0, 100.0, 1000.0}) {
      csamt::Earth e(lm, f);
      std::vector<csamt::polar::Receiver> rx;
      for (double r : {10.0, 100.0, 700.0, 1500.0, 5000.0, 12000.0})
        for (int a = 0; a <= 12; ++a) rx.push_back({r * std::cos(a * csamt1d::pi / 24), r * std::sin(a * csamt1d::pi / 24)});
      auto res = csamt::polar::fields(e, rx);
      double me = 0.0, mh = 0.0;
      std::size_t ie = 0;
      for (std::size_t i = 0; i < res.size(); ++i) { if (res[i].error_e > me) { me = res[i].error_e; ie = i; } mh = std::max(mh, res[i].error_h); }
      printf("%-34s f %6g  max est E %.1e at (%.0f,%.0f)  H %.1e\n", m.first, f, me, rx[ie].x, rx[ie].y, mh);
    }
  }
}
