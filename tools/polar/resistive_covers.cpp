// Covers over layers of another conductivity, anisotropic: 200 m covers at
// lamda 4, 3, 2, 1/2, 1/3 and 1/4 over a 300 m isotropic layer 1e4, 1e3 and 100
// times more conductive (resistive covers) or 100 and 1e4 times less
// (conductive covers), over a 0.01 S/m basement; the polar path at
// polar::options_for against M 160 N 256; eight receivers (1, 0.5) ..
// (0, 20000) m at 1 Hz, 100 Hz and 3 kHz.  Per model: the largest scaled
// error of E or H (over the largest |E|, |H| of a dipole), the largest
// estimate, and the largest ratio of error to the smaller of the two estimates.
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -I. -Isrc -Iinclude tools/polar/resistive_covers.cpp build/libcsamt1d.a -pthread
//     -o build/polar_resistive_covers && build/polar_resistive_covers > tools/polar/resistive_covers.out
#include <algorithm>
#include <array>
#include <cmath>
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
  std::vector<std::string> names;
  std::vector<Layers> models;
  for (double lam : {4.0, 3.0, 2.0, 0.5, 1.0 / 3, 0.25})
    for (double c : {1e-4, 1e-3, 1e-2, 1e2, 1e4}) {
      // c = cover sigma over the layer below, the cover kept within 1e-4 .. 1 S/m
      double s2 = 1e-2, s1 = s2 * c;
      if (s1 > 1.0) {
        s1 = 1.0;
        s2 = s1 / c;
      }
      if (s1 < 1e-4) {
        s1 = 1e-4;
        s2 = s1 / c;
      }
      char b[128];
      snprintf(b, sizeof b, "lamda %.2f cover %.0e on %.0e", lam, s1, s2);
      names.push_back(b);
      models.push_back({{s1, lam, 200.0}, {s2, 1.0, 300.0}, {0.01, 1.0, 0.0}});
    }
  std::vector<csamt::polar::Receiver> rec = {{30, 10},  {300, 300},    {0, 1500},  {1000, 1000},
                                             {5000, 0}, {10000, 5000}, {0, 20000}, {1, 0.5}};
  std::vector<std::string> out(models.size());
  std::vector<std::thread> th;
  for (int t = 0; t < 4; ++t)
    th.emplace_back([&, t] {
      for (size_t mi = t; mi < models.size(); mi += 4) {
        double wE = 0, eE = 0, ratio = 0;
        for (double f : {1.0, 100.0, 3000.0}) {
          csamt::Earth e(layer_model(models[mi]), f);
          auto p = csamt::polar::fields(e, rec);
          auto r = csamt::polar::fields(e, rec, {160, 256});
          for (size_t i = 0; i < rec.size(); ++i) {
            double E =
                std::max(scaled(ten(p[i].fields), ten(r[i].fields), 0), scaled(ten(p[i].fields), ten(r[i].fields), 1));
            wE = std::max(wE, E);
            eE = std::max(eE, std::max(p[i].error_e, p[i].error_h));
            ratio = std::max(ratio, E / std::min(p[i].error_e, p[i].error_h));
          }
        }
        char b[256];
        snprintf(b, sizeof b, "%-36s error %.1e  estimate up to %.1e  error/estimate up to %.2f\n", names[mi].c_str(),
                 wE, eE, ratio);
        out[mi] = b;
      }
    });
  for (auto& t : th) t.join();
  for (auto& s : out) fputs(s.c_str(), stdout);
}
