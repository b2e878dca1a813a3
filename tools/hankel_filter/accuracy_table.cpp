// Accuracy table of the Hankel path against the quadrature reference
// (tests/hankel/reference_cases.hpp, written by reference.py): scaled errors of
// E and H (over the largest |E|, |H| of the dipole, the larger of the two
// dipoles) and the estimates the path returns.  Build and run from the
// repository root after building the library:
//   g++ -std=c++20 -O2 -ffp-contract=off -Isrc -Iinclude -Itests/hankel tools/hankel_filter/accuracy_table.cpp
//     build/libcsamt1d.a -o build/hankel_accuracy_table && build/hankel_accuracy_table
#include <algorithm>
#include <complex>
#include <cstdio>
#include <string>
#include <vector>

#include "earth/earth.hpp"
#include "hankel/hankel.hpp"
#include "reference_cases.hpp"

namespace hk = csamt::hankel;

std::vector<csamt::Layer> model(const std::string& n) {
  if (n == "three_layer") return {{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}};
  if (n == "resistive_cover") return {{1e-4, 1, 50}, {1.0, 1, 0}};
  return {{0.1, 1, 20}, {1e-5, 1, 0}};
}

int main() {
  for (const auto& c : reference::cases) {
    const hk::Result r = hk::fields(csamt::Earth(model(c.model), c.freq), {{c.x, c.y}})[0];
    double e = 0, h = 0;
    const hk::DipoleFields* d[2] = {&r.fields.x, &r.fields.y};
    const std::complex<double>* ref[2] = {c.x_dipole, c.y_dipole};
    for (int k = 0; k < 2; k++) {
      const std::complex<double> v[5] = {d[k]->ex, d[k]->ey, d[k]->hx, d[k]->hy, d[k]->hz};
      const double se = std::max(std::abs(ref[k][0]), std::abs(ref[k][1]));
      const double sh = std::max({std::abs(ref[k][2]), std::abs(ref[k][3]), std::abs(ref[k][4])});
      for (int i = 0; i < 2; i++) e = std::max(e, std::abs(v[i] - ref[k][i]) / se);
      for (int i = 2; i < 5; i++) h = std::max(h, std::abs(v[i] - ref[k][i]) / sh);
    }
    std::printf("%-16s %8g %8g %8g  E %.1e (est %.1e)  H %.1e (est %.1e)%s\n", c.model, c.freq, c.x, c.y, e,
                r.error_e, h, r.error_h, (e > r.error_e + 2e-9 || h > r.error_h + 2e-9) ? "  (above the estimate)" : "");
  }
}
