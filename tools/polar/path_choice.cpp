// Where the polar integration beats the accurate one on anisotropic earths:
// scaled errors of E and H (over the largest |E|, |H| of the dipole, the larger
// of the two dipoles) of the accurate integration (csamt::accurate) and of the
// polar one at the directions and orders it takes for the earth
// (polar::options_for: M 32, N 64, or M 48, N 96 beyond lamda 1/3 .. 3), each
// against a refined polar run (M 128, N 112), with both paths' own estimates and
// their difference from each other. Models: the example's structure (100 ohm m
// 500 m cover, 10 ohm m 300 m middle layer, 500 ohm m basement) with the middle
// layer or the cover anisotropic at lamda 1/4 .. 4; receivers 30 m .. 20 km;
// 1 Hz .. 10 kHz.
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -I. -Isrc -Iinclude tools/polar/path_choice.cpp build/libcsamt1d.a -pthread
//     -o build/polar_path_choice && build/polar_path_choice > tools/polar/path_choice.out
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "accurate/core_adapter.hpp"
#include "common/constants.hpp"
#include "earth/earth.hpp"
#include "polar/order_filters.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"

namespace {

struct Model {
  const char* name;
  std::vector<std::array<double, 3>> layers;  // sigma, lamda, thickness
};

using polar_tools::scaled;
using polar_tools::Ten;
using polar_tools::ten;

// Scaled accurate estimate (absolute bounds per component).
double scaled_estimate(const Ten& f, const std::array<double, 10>& err, int kind) {
  double worst = 0.0;
  for (int d = 0; d < 2; ++d) {
    const int lo = 5 * d + (kind == 0 ? 0 : 2), hi = 5 * d + (kind == 0 ? 2 : 5);
    double s = 0.0, e = 0.0;
    for (int c = lo; c < hi; ++c) {
      s = std::max(s, std::abs(f[c]));
      e = std::max(e, std::abs(err[c]));
    }
    worst = std::max(worst, e / s);
  }
  return worst;
}

}  // namespace

int main() {
  const std::vector<Model> models = {
      {"lamda 1.25", {{0.01, 1.0, 500.0}, {0.1, 1.25, 300.0}, {0.002, 1.0, 0.0}}},
      {"example (lamda 1.5)", {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 2", {{0.01, 1.0, 500.0}, {0.1, 2.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 0.5", {{0.01, 1.0, 500.0}, {0.1, 0.5, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 2 cover", {{0.01, 2.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 0.5 cover", {{0.01, 0.5, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 1.25 cover", {{0.01, 1.25, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 1.5 cover", {{0.01, 1.5, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 0.67 cover", {{0.01, 1.0 / 1.5, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 4", {{0.01, 1.0, 500.0}, {0.1, 4.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 0.25", {{0.01, 1.0, 500.0}, {0.1, 0.25, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 3 cover", {{0.01, 3.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 1/3 cover", {{0.01, 1.0 / 3.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 3", {{0.01, 1.0, 500.0}, {0.1, 3.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 1/3", {{0.01, 1.0, 500.0}, {0.1, 1.0 / 3.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 4 cover", {{0.01, 4.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 0.25 cover", {{0.01, 0.25, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
  };
  const std::vector<csamt::polar::Receiver> rec = {{30.0, 10.0},     {100.0, 50.0},   {300.0, 300.0},   {0.0, 1500.0},
                                                   {1000.0, 1000.0}, {3000.0, 1000.0}, {5000.0, 0.0},
                                                   {6928.0, 4000.0}, {10000.0, 5000.0}, {0.0, 20000.0}};
  const std::vector<double> freqs = {1.0, 10.0, 100.0, 1000.0, 3000.0, 10000.0};
  const csamt::polar::Options fine{128, csamt::polar::order_filter_max_order()};

  std::vector<std::vector<std::string>> lines(models.size());
  // Four threads, each taking every fourth model.
  std::vector<std::thread> threads;
  for (std::size_t t0 = 0; t0 < 4; ++t0) threads.emplace_back([&, t0] {
    for (std::size_t mi = t0; mi < models.size(); mi += 4) {
      const Model& m = models[mi];
      for (double f : freqs) {
        const csamt::Earth earth(polar_tools::layer_model(m.layers), f);
        const auto ref = csamt::polar::fields(earth, rec, fine);
        const auto pol = csamt::polar::fields(earth, rec);
        const double k0 = 2.0 * csamt::pi * f * std::sqrt(csamt::mu0 * csamt::eps0);
        for (std::size_t i = 0; i < rec.size(); ++i) {
          const auto acc = csamt::accurate::integrate_layered(earth, rec[i].x, rec[i].y);
          const Ten r = ten(ref[i].fields), p = ten(pol[i].fields), a = acc.fields;
          char buf[512];
          std::snprintf(buf, sizeof buf,
                        "%-20s %7g %18s %8.1e | %8.1e %8.1e %8.1e %8.1e | %8.1e %8.1e %8.1e %8.1e | %8.1e %8.1e",
                        m.name, f, ("(" + std::to_string(static_cast<int>(rec[i].x)) + "," +
                                    std::to_string(static_cast<int>(rec[i].y)) + ")")
                                       .c_str(),
                        k0 * std::hypot(rec[i].x, rec[i].y), scaled(a, r, 0), scaled(a, r, 1),
                        scaled_estimate(a, acc.error, 0), scaled_estimate(a, acc.error, 1), scaled(p, r, 0),
                        scaled(p, r, 1), pol[i].error_e, pol[i].error_h, scaled(p, a, 0), scaled(p, a, 1));
          lines[mi].push_back(buf);
        }
      }
    }
  });
  for (auto& t : threads) t.join();
  std::printf("reference: polar M %d N %d; polar at polar::options_for; errors scaled by the largest |E| or |H| of a "
              "dipole\n",
              fine.directions, fine.orders);
  std::printf("%-20s %7s %18s %8s | %8s %8s %8s %8s | %8s %8s %8s %8s | %8s %8s\n", "model", "f (Hz)", "receiver",
              "k0 rho", "acc E", "acc H", "acc estE", "acc estH", "pol E", "pol H", "pol estE", "pol estH",
              "pol-acc E", "pol-acc H");
  for (const auto& ls : lines)
    for (const auto& l : ls) std::printf("%s\n", l.c_str());
}
