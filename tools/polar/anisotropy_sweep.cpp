// The polar path at its defaults (polar::options_for) against converged
// references (M 192, N 320: harmonics aliased from order 768 - n, truncated
// beyond 320) over anisotropy 1/10 .. 10 in the cover, a middle layer, the
// basement and a 1 m layer, resistive anisotropic covers 1e5 and 1e6 times
// more resistive than the layer below, and a conductive 1 S/m cover; 15
// receivers 0.5 m .. 50 km on and off the axes; 1e-4 Hz .. 10 kHz.  Per row
// (model, frequency, receiver): the scaled errors of E and H (over the largest
// |E|, |H| of a dipole, the larger of the two dipoles) and the estimates; per
// model the largest error and estimate up to 1 kHz and above, the largest
// error/estimate ratio, and whether the target (1e-6 up to 1 kHz, 1e-5 above)
// is met.  Isotropic earths are checked against the independent solution by
// reference_check.cpp.
// Build and run from the repository root after building the library (four
// threads, some 14 minutes):
//   g++ -std=c++20 -O2 -I. -Isrc -Iinclude tools/polar/anisotropy_sweep.cpp build/libcsamt1d.a -pthread
//     -o build/polar_anisotropy_sweep && build/polar_anisotropy_sweep > tools/polar/anisotropy_sweep.out
// Summary table: /usr/bin/python3 tools/polar/summarise_sweep.py tools/polar/anisotropy_sweep.out
// One class alone: build/polar_anisotropy_sweep "resistive cover" (half a minute).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"
#include "tools/polar/sweep_models.hpp"

using polar_tools::layer_model;
using polar_tools::Layers;
using polar_tools::scaled;
using polar_tools::ten;

using polar_tools::sweep_models;
using Model = polar_tools::SweepModel;

int main(int argc, char** argv) {
  const std::string only = argc > 1 ? argv[1] : "";  // one class of models, or every class
  std::vector<Model> ms = sweep_models();
  if (!only.empty())
    ms.erase(std::remove_if(ms.begin(), ms.end(), [&](const Model& m) { return m.cls != only; }), ms.end());
  const std::vector<csamt::polar::Receiver>& rec = polar_tools::sweep_receivers;
  const std::vector<double>& freqs = polar_tools::sweep_frequencies;
  const csamt::polar::Options fine{192, 320};

  std::vector<std::string> rows(ms.size() * freqs.size()), summary(ms.size());
  std::vector<std::array<double, 5>> worst(ms.size() * freqs.size());  // err lo-band, est, err hi-band, est, ratio
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (std::size_t job; (job = next++) < rows.size();) {
        const Model& m = ms[job / freqs.size()];
        const double f = freqs[job % freqs.size()];
        const csamt::Earth earth(layer_model(m.layers), f);
        const csamt::polar::Options o = csamt::polar::options_for(earth);
        const auto p = csamt::polar::fields(earth, rec);
        const auto r = csamt::polar::fields(earth, rec, fine);
        std::array<double, 5> w{};
        char buf[256];
        for (std::size_t i = 0; i < rec.size(); ++i) {
          const double e = scaled(ten(p[i].fields), ten(r[i].fields), 0);
          const double h = scaled(ten(p[i].fields), ten(r[i].fields), 1);
          const double err = std::max(e, h);
          const std::size_t band = f > 1000.0 ? 2 : 0;
          w[band] = std::max(w[band], err);
          w[band + 1] = std::max(w[band + 1], std::max(p[i].error_e, p[i].error_h));
          w[4] = std::max(w[4], std::max(e / p[i].error_e, h / p[i].error_h));
          std::snprintf(buf, sizeof buf, "%-40s M %3d N %3d %8g (%g, %g): E %.1e est %.1e H %.1e est %.1e\n",
                        m.name.c_str(), o.directions, o.orders, f, rec[i].x, rec[i].y, e, p[i].error_e, h,
                        p[i].error_h);
          rows[job] += buf;
        }
        worst[job] = w;
      }
    });
  for (auto& t : threads) t.join();
  std::printf("polar defaults (options_for) against M %d N %d; scaled errors and estimates per row\n",
              fine.directions, fine.orders);
  for (const auto& s : rows) std::fputs(s.c_str(), stdout);
  std::printf("\nsummary per model: largest error / estimate up to 1 kHz, above 1 kHz; largest error/estimate\n");
  double overall = 0.0;
  for (std::size_t mi = 0; mi < ms.size(); ++mi) {
    std::array<double, 5> w{};
    for (std::size_t fi = 0; fi < freqs.size(); ++fi)
      for (std::size_t k = 0; k < 5; ++k) w[k] = std::max(w[k], worst[mi * freqs.size() + fi][k]);
    overall = std::max(overall, w[4]);
    const csamt::Earth earth(layer_model(ms[mi].layers), 1.0);
    const csamt::polar::Options o = csamt::polar::options_for(earth);
    std::printf("SUMMARY | %s | %s | %d | %d | %.1e | %.1e | %.1e | %.1e | %.2f | %s |\n", ms[mi].cls.c_str(),
                ms[mi].name.c_str(), o.directions, o.orders, w[0], w[1], w[2], w[3], w[4],
                (w[0] <= 1e-6 && w[2] <= 1e-5 && w[4] <= 1.0) ? "yes" : "NO");
  }
  std::printf("largest error/estimate over all rows: %.2f\n", overall);
}
