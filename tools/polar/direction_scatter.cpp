// The scatter of the polar path's E with the number of directions M at the
// highest orders (N 320) under the resistive anisotropic covers of the
// anisotropy sweep (1e-5 and 1e-6 S/m at lamda 1/10, 1/5, 6 and 10, 200 m over
// 1 S/m): per earth and frequency, the largest scaled difference of E (over the
// largest |E| of a dipole, the larger of the two dipoles) of M 250 .. 262 and
// of the defaults (polar::options_for) from M 512, over the 15 receivers of the
// sweep.  Harmonics aliased onto the kept orders come from order 4M - 320 >= 680
// and are below 1e-30 of the kernels there, so a converging rule would agree
// across these M to far below 1e-6: what is left is the floor that no choice of
// M or N takes below, and that a reference run of this path shares.
// Built against the library of this tree it shows the double-precision floor;
// tools/polar/extended_precision_probe.sh builds the same program against a
// copy of the kernel chain in long double.
// Build and run from the repository root after building the library (four
// threads; one earth alone: its name, or part of it, as the argument):
//   g++ -std=c++20 -O2 -I. -Isrc -Iinclude tools/polar/direction_scatter.cpp build/libcsamt1d.a -pthread
//     -o build/polar_direction_scatter && build/polar_direction_scatter > tools/polar/direction_scatter.out
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"
#include "tools/polar/sweep_models.hpp"

using polar_tools::layer_model;
using polar_tools::scaled;
using polar_tools::ten;

int main(int argc, char** argv) {
  // Optionally the earths whose name holds the first argument alone.
  const std::string only = argc > 1 ? argv[1] : "";
  std::vector<polar_tools::SweepModel> ms = polar_tools::sweep_models();
  ms.erase(std::remove_if(ms.begin(), ms.end(),
                          [&](const auto& m) {
                            return m.cls != "resistive cover" || m.name.find(only) == std::string::npos;
                          }),
           ms.end());
  const std::vector<csamt::polar::Receiver>& rec = polar_tools::sweep_receivers;
  const std::vector<double> freqs = {1e-4, 1.0, 100.0};
  const std::vector<int> directions = {250, 251, 252, 253, 254, 255, 256, 257, 258, 259, 260, 261, 262};
  std::vector<std::string> rows(ms.size() * freqs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (std::size_t job; (job = next++) < rows.size();) {
        const auto& m = ms[job / freqs.size()];
        const double f = freqs[job % freqs.size()];
        const csamt::Earth earth(layer_model(m.layers), f);
        const auto ref = csamt::polar::fields(earth, rec, {512, 320});
        const auto def = csamt::polar::fields(earth, rec);
        double scatter = 0.0, def_err = 0.0, def_est = 0.0;
        int worst_m = 0;
        std::size_t worst_i = 0;
        for (int M : directions) {
          const auto p = csamt::polar::fields(earth, rec, {M, 320});
          for (std::size_t i = 0; i < rec.size(); ++i) {
            const double e = scaled(ten(p[i].fields), ten(ref[i].fields), 0);
            if (e > scatter) {
              scatter = e;
              worst_m = M;
              worst_i = i;
            }
          }
        }
        for (std::size_t i = 0; i < rec.size(); ++i) {
          def_err = std::max(def_err, scaled(ten(def[i].fields), ten(ref[i].fields), 0));
          def_est = std::max(def_est, def[i].error_e);
        }
        char buf[256];
        std::snprintf(buf, sizeof buf,
                      "%-40s %8g Hz: M 250..262 from M 512 up to %.1e (M %d at (%g, %g)); defaults %.1e, "
                      "estimate up to %.1e\n",
                      m.name.c_str(), f, scatter, worst_m, rec[worst_i].x, rec[worst_i].y, def_err, def_est);
        rows[job] = buf;
      }
    });
  for (auto& t : threads) t.join();
  std::printf("E of M 250 .. 262 (N 320) and of the defaults against M 512 N 320; largest scaled difference over "
              "the sweep's 15 receivers\n");
  for (const auto& r : rows) std::fputs(r.c_str(), stdout);
}
