// Accuracy table of the polar integration (src/polar/): scaled errors of E
// and H (over the largest |E|, |H| of the dipole, the larger of the two
// dipoles) and the estimates returned, against
//   - the isotropic Hankel path (csamt::hankel::fields) on isotropic earths,
//   - a refined polar evaluation (M 160 or twice the directions, orders 256) on
//     anisotropic earths (self-convergence of the angular rule; the radial
//     filters are shared, so their error is seen only on the isotropic rows
//     and by the estimate).
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -I. -Isrc tools/polar/accuracy_table.cpp build/libcsamt1d.a
//     -o build/polar_accuracy_table && build/polar_accuracy_table [M N]
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "earth/earth.hpp"
#include "hankel/hankel.hpp"
#include "transform/order_filters.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"

namespace {

struct Model {
  const char* name;
  std::vector<std::array<double, 3>> layers;  // sigma, lamda, thickness
};

// Scaled errors of E and H of a against b.
double err_e(const csamt::Fields& a, const csamt::Fields& b) {
  return polar_tools::scaled(polar_tools::ten(a), polar_tools::ten(b), 0);
}
double err_h(const csamt::Fields& a, const csamt::Fields& b) {
  return polar_tools::scaled(polar_tools::ten(a), polar_tools::ten(b), 1);
}

}  // namespace

int main(int argc, char** argv) {
  csamt::polar::Options opt;
  if (argc >= 3) {
    opt.directions = std::atoi(argv[1]);
    opt.orders = std::atoi(argv[2]);
  }
  const csamt::polar::Options fine{std::max(2 * opt.directions, 160), 256};
  const std::vector<Model> models = {
      {"isotropic three layers", {{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"example (lamda 1.5)", {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 4 cover", {{0.01, 4.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
      {"lamda 0.25 cover", {{0.01, 0.25, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}},
  };
  const std::vector<csamt::polar::Receiver> rec = {{0.8, 0.6},     {1.0, 0.0},     {21.2, 21.2},   {30.0, 10.0},
                                                   {1000.0, 1000.0}, {1000.0, 0.0}, {6928.0, 4000.0},
                                                   {1000.0, 7937.0}, {0.0, 20000.0}, {17320.0, 10000.0}};
  const double freqs[] = {1e4, 1e3, 1.0, 1e-4};
  std::printf("M %d N %d (reference: %s)\n", opt.directions, opt.orders, "hankel path / M 160 or 2x, N 256");
  std::printf("%-24s %9s %9s %9s %9s %9s %9s\n", "model", "f (Hz)", "receiver", "E err", "H err", "E est", "H est");
  for (const Model& m : models) {
    const bool iso = std::all_of(m.layers.begin(), m.layers.end(), [](auto& l) { return l[1] == 1.0; });
    for (double f : freqs) {
      const csamt::Earth earth(polar_tools::layer_model(m.layers), f);
      const auto t0 = std::chrono::steady_clock::now();
      const auto got = csamt::polar::fields(earth, rec, opt);
      const auto t1 = std::chrono::steady_clock::now();
      std::vector<csamt::Fields> ref(rec.size());
      if (iso) {
        std::vector<csamt::hankel::Receiver> hr;
        for (auto& r : rec) hr.push_back({r.x, r.y});
        const auto h = csamt::hankel::fields(earth, hr);
        for (std::size_t i = 0; i < rec.size(); ++i) ref[i] = h[i].fields;
      } else {
        const auto fr = csamt::polar::fields(earth, rec, fine);
        for (std::size_t i = 0; i < rec.size(); ++i) ref[i] = fr[i].fields;
      }
      for (std::size_t i = 0; i < rec.size(); ++i) {
        char rr[32];
        std::snprintf(rr, sizeof rr, "(%g,%g)", rec[i].x, rec[i].y);
        std::printf("%-24s %9g %16s %9.1e %9.1e %9.1e %9.1e\n", m.name, f, rr, err_e(got[i].fields, ref[i]),
                    err_h(got[i].fields, ref[i]), got[i].error_e, got[i].error_h);
      }
      std::printf("  [%zu receivers in %.1f ms]\n", rec.size(),
                  std::chrono::duration<double, std::milli>(t1 - t0).count());
    }
  }
}
