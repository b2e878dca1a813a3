// How many directions and orders the polar path needs on strongly anisotropic
// earths: covers (and a half-space) at lamda 3, 4 and 1/4, each at M 32 N 64,
// M 48 N 80 and M 48 N 96 (polar::options_for takes the last beyond lamda
// 1/3 .. 3), against M 128 N 112; the largest scaled error of E and H (over
// the largest |E|, |H| of a dipole, the larger of the two dipoles), the
// largest estimate, the largest ratio of error to estimate, and every receiver
// where the estimate falls short.  Receivers 0.5 m .. 20 km on and off the
// axes, 0.01 Hz .. 10 kHz.
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -I. -Isrc -Iinclude tools/polar/strong_anisotropy.cpp build/libcsamt1d.a -pthread
//     -o build/polar_strong_anisotropy && build/polar_strong_anisotropy > tools/polar/strong_anisotropy.out
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"

using polar_tools::layer_model;
using polar_tools::Layers;
using polar_tools::scaled;
using polar_tools::ten;

int main() {
  const std::vector<std::pair<const char*, Layers>> models = {
      {"lamda 4 cover", {{0.01, 4.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 0.25 cover", {{0.01, 0.25, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 3 cover", {{0.01, 3.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 4 cover, 50 m", {{0.01, 4.0, 50.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"1 S/m lamda 0.25 cover, 200 m", {{1.0, 0.25, 200.0}, {0.001, 1.0, 300.0}, {0.002, 4.0, 0.0}}},
      {"lamda 4 half-space", {{0.01, 4.0, 0.0}}},
      {"1e4 contrast: lamda 4 resistor on 1 S/m", {{1e-4, 4.0, 200.0}, {1.0, 1.0, 300.0}, {0.01, 0.25, 0.0}}},
      {"1e4 contrast: lamda 1/4 conductor on 1e-4", {{1.0, 0.25, 100.0}, {1e-4, 4.0, 1000.0}, {0.01, 1.0, 0.0}}},
  };
  const std::vector<csamt::polar::Receiver> rec = {{30, 10},         {100, 50},   {300, 300},   {0, 1500},
                                                   {1000, 1000},     {3000, 1000}, {5000, 0},    {6928, 4000},
                                                   {10000, 5000},    {0, 20000},  {10, 1},      {1, 0.5}};
  const std::vector<double> freqs = {0.01, 1.0, 100.0, 1000.0, 10000.0};
  const std::vector<csamt::polar::Options> tried = {{32, 64}, {48, 80}, {48, 96}};
  const csamt::polar::Options fine{128, 112};

  std::vector<std::string> out(models.size());
  std::vector<std::thread> threads;
  for (std::size_t mi = 0; mi < models.size(); ++mi)
    threads.emplace_back([&, mi] {
      for (const auto& o : tried) {
        double worst_e = 0, worst_h = 0, est_e = 0, est_h = 0, ratio = 0;
        std::string shortfalls;
        char buf[512];
        for (double f : freqs) {
          const csamt::Earth earth(layer_model(models[mi].second), f);
          const auto p = csamt::polar::fields(earth, rec, o);
          const auto r = csamt::polar::fields(earth, rec, fine);
          for (std::size_t i = 0; i < rec.size(); ++i) {
            const double e = scaled(ten(p[i].fields), ten(r[i].fields), 0);
            const double h = scaled(ten(p[i].fields), ten(r[i].fields), 1);
            worst_e = std::max(worst_e, e);
            worst_h = std::max(worst_h, h);
            est_e = std::max(est_e, p[i].error_e);
            est_h = std::max(est_h, p[i].error_h);
            ratio = std::max(ratio, std::max(e / p[i].error_e, h / p[i].error_h));
            if (e > p[i].error_e || h > p[i].error_h) {
              std::snprintf(buf, sizeof buf, "    short: %g Hz (%g, %g) m: E %.1e (estimate %.1e), H %.1e (%.1e)\n", f,
                            rec[i].x, rec[i].y, e, p[i].error_e, h, p[i].error_h);
              shortfalls += buf;
            }
          }
        }
        std::snprintf(buf, sizeof buf, "%-42s M %3d N %3d: E %.1e H %.1e | estimate up to E %.1e H %.1e | error/estimate up to %.2f\n",
                      models[mi].first, o.directions, o.orders, worst_e, worst_h, est_e, est_h, ratio);
        out[mi] += buf + shortfalls;
      }
    });
  for (auto& t : threads) t.join();
  std::printf("reference: polar M %d N %d; scaled errors, largest over 12 receivers and 5 frequencies\n",
              fine.directions, fine.orders);
  for (const auto& s : out) std::fputs(s.c_str(), stdout);
}
