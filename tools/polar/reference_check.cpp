// The polar integration against the independent isotropic solution of
// tools/reference_isotropic.py (tests/fixtures/isotropic_reference.txt:
// TE/TM recursion, Gauss-Legendre panels and Wynn's epsilon in Python, converged
// to ~1e-8): scaled errors of E and H (over the largest |E|, |H| of the dipole,
// the larger of the two dipoles) and the polar path's own estimates, per model,
// receiver and frequency.  The estimate should exceed the error on every row.
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -I. -Isrc tools/polar/reference_check.cpp build/libcsamt1d.a
//     -o build/polar_reference_check && build/polar_reference_check [M N]
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"

using polar_tools::scaled;
using polar_tools::Ten;
using polar_tools::ten;

int main(int argc, char** argv) {
  csamt::polar::Options opt;
  if (argc >= 3) {
    opt.directions = std::atoi(argv[1]);
    opt.orders = std::atoi(argv[2]);
  }
  // sigma, thickness per layer of the fixture's models.
  const std::map<std::string, std::vector<std::array<double, 2>>> models{
      {"three_layer", {{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}}},
      {"resistive_cover", {{1e-4, 200.0}, {1.0, 0.0}}},
      {"half_space", {{0.01, 0.0}}}};
  std::ifstream in("tests/fixtures/isotropic_reference.txt");
  std::string line;
  std::printf("polar M %d N %d against tools/reference_isotropic.py\n", opt.directions, opt.orders);
  std::printf("%-16s %16s %9s %9s %9s %9s %9s\n", "model", "receiver", "f (Hz)", "E err", "H err", "E est", "H est");
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    double x, y, f;
    ls >> name >> x >> y >> f;
    Ten ref;
    for (auto& v : ref) {
      double re, im;
      ls >> re >> im;
      v = {re, im};
    }
    const auto& layers = models.at(name);
    csamt::LayerModel lm;
    lm.mcap = static_cast<int>(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
      lm.par(static_cast<int>(3 * i + 1)) = layers[i][0];
      lm.par(static_cast<int>(3 * i + 2)) = 1.0;
      if (i + 1 < layers.size()) lm.par(static_cast<int>(3 * i + 3)) = layers[i][1];
    }
    const csamt::Earth earth(lm, f);
    const auto got = csamt::polar::fields(earth, {{x, y}}, opt);
    char rr[48];
    std::snprintf(rr, sizeof rr, "(%g,%g)", x, y);
    const Ten g = ten(got[0].fields);
    std::printf("%-16s %16s %9g %9.1e %9.1e %9.1e %9.1e\n", name.c_str(), rr, f, scaled(g, ref, 0), scaled(g, ref, 1),
                got[0].error_e, got[0].error_h);
  }
}
