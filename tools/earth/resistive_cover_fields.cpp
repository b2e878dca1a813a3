// The fields that the kernels' precision decides: the polar path under
// resistive anisotropic covers 1e5 and 1e6 times more resistive than the
// layer below (the earths of tools/polar/anisotropy_sweep.cpp: a 200 m cover
// of 1e-5 or 1e-6 S/m at lamda 1/10, 1/5, 6, 10 over 300 m of 1 S/m over
// 0.01 S/m), receivers at 5-7 km, 0.1 mHz .. 3 kHz.  Per model, the largest
// scaled errors of E and H (over the largest |E|, |H| of a dipole) of
//   default: polar::options_for against M 192 N 320,
//   refined: M 256 N 320 against M 192 N 320 (self-convergence in directions),
//   96 orders: M 256 N 96 against M 320 N 96 (the same with the orders cut
//   at 96, where the E remainder's harmonics at these distances have decayed
//   to the double kernels' noise floor).
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -ffp-contract=off -I. -Isrc -Iinclude tools/earth/resistive_cover_fields.cpp
//     build/libcsamt1d.a -pthread -o build/resistive_cover_fields
//   build/resistive_cover_fields > tools/earth/resistive_cover_fields.out
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"

using polar_tools::layer_model;
using polar_tools::scaled;
using polar_tools::ten;

int main() {
  struct Model {
    std::string name;
    polar_tools::Layers layers;
  };
  std::vector<Model> ms;
  for (double l : {0.1, 0.2, 6.0, 10.0})
    for (double s : {1e-5, 1e-6}) {
      char b[64];
      std::snprintf(b, sizeof b, "%g S/m lamda %g cover on 1 S/m", s, l);
      ms.push_back({b, {{s, l, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}}});
    }
  const std::vector<csamt::polar::Receiver> rec = {{5000.0, 0.0}, {6000.0, 3500.0}, {0.0, 7000.0}, {6928.0, 4000.0}};
  const std::vector<double> freqs = {1e-4, 1.0, 100.0, 1000.0, 3000.0};
  const csamt::polar::Options fine{192, 320}, finer{256, 320}, cut{256, 96}, cut_ref{320, 96};
  std::vector<std::array<double, 6>> worst(ms.size() * freqs.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (std::size_t job; (job = next++) < worst.size();) {
        const Model& m = ms[job / freqs.size()];
        const csamt::Earth earth(layer_model(m.layers), freqs[job % freqs.size()]);
        const auto p = csamt::polar::fields(earth, rec);
        const auto r = csamt::polar::fields(earth, rec, fine);
        const auto q = csamt::polar::fields(earth, rec, finer);
        const auto c = csamt::polar::fields(earth, rec, cut);
        const auto cr = csamt::polar::fields(earth, rec, cut_ref);
        std::array<double, 6> w{};
        for (std::size_t i = 0; i < rec.size(); ++i) {
          w[0] = std::max(w[0], scaled(ten(p[i].fields), ten(r[i].fields), 0));
          w[1] = std::max(w[1], scaled(ten(p[i].fields), ten(r[i].fields), 1));
          w[2] = std::max(w[2], scaled(ten(q[i].fields), ten(r[i].fields), 0));
          w[3] = std::max(w[3], scaled(ten(q[i].fields), ten(r[i].fields), 1));
          w[4] = std::max(w[4], scaled(ten(c[i].fields), ten(cr[i].fields), 0));
          w[5] = std::max(w[5], scaled(ten(c[i].fields), ten(cr[i].fields), 1));
        }
        worst[job] = w;
      }
    });
  for (auto& t : threads) t.join();
  std::printf("| model | default E | default H | M 256 E | M 256 H | N 96 E | N 96 H |  (receivers 5-7 km; "
              "0.1 mHz .. 3 kHz)\n");
  for (std::size_t mi = 0; mi < ms.size(); ++mi) {
    std::array<double, 6> w{};
    for (std::size_t fi = 0; fi < freqs.size(); ++fi)
      for (std::size_t k = 0; k < 6; ++k) w[k] = std::max(w[k], worst[mi * freqs.size() + fi][k]);
    std::printf("| %s | %.1e | %.1e | %.1e | %.1e | %.1e | %.1e |\n", ms[mi].name.c_str(), w[0], w[1], w[2], w[3],
                w[4], w[5]);
  }
}
