// The polar integration at its defaults and the isotropic Hankel path against
// the independent isotropic reference of tools/hankel_filter/reference.py
// (tools/hankel_filter/reference_fields.txt: 0.5 m .. 50 km, 1e-4 Hz .. 10 kHz,
// refine 4, converged to ~1e-9, see tools/hankel_filter/reference_convergence.md)
// on its four earths: per row the polar path's scaled errors of E and H (over
// the largest |E|, |H| of a dipole, the larger of the two dipoles) and its
// estimates, the Hankel path's errors, and the target (1e-6 up to 1 kHz, 1e-5
// above).  A row is "short" where the polar error exceeds its estimate, "over"
// where it exceeds the target.
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -I. -Isrc -Iinclude tools/polar/hankel_reference_check.cpp build/libcsamt1d.a
//     -o build/polar_hankel_reference_check && build/polar_hankel_reference_check > tools/polar/hankel_reference_check.out
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "earth/earth.hpp"
#include "hankel/hankel.hpp"
#include "polar/polar.hpp"
#include "tools/polar/field_compare.hpp"

using polar_tools::scaled;
using polar_tools::Ten;
using polar_tools::ten;

int main() {
  // sigma (S/m), thickness (m) per layer, as in tools/hankel_filter/reference_table.cpp.
  const std::map<std::string, std::vector<std::array<double, 2>>> models{
      {"three_layer", {{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}}},
      {"resistive_cover", {{1e-4, 50.0}, {1.0, 0.0}}},
      {"conductive_cover", {{0.5, 20.0}, {1e-3, 0.0}}},
      {"half_space", {{0.01, 0.0}}}};
  std::ifstream in("tools/hankel_filter/reference_fields.txt");
  if (!in) {
    std::fprintf(stderr, "run from the repository root: tools/hankel_filter/reference_fields.txt not found\n");
    return 1;
  }
  std::printf("polar defaults and the Hankel path against tools/hankel_filter/reference_fields.txt\n");
  std::printf("%-16s %16s %9s %9s %9s %9s %9s %9s %9s  %s\n", "model", "receiver", "f (Hz)", "E err", "H err",
              "E est", "H est", "Hankel E", "Hankel H", "flags");
  int rows = 0, short_rows = 0, over_rows = 0;
  std::string line;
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
    std::vector<csamt::Layer> lm;
    for (const auto& l : models.at(name)) lm.push_back({l[0], 1.0, l[1]});
    const csamt::Earth earth(lm, f);
    const auto got = csamt::polar::fields(earth, {{x, y}});
    const auto hk = csamt::hankel::fields(earth, {{x, y}});
    const Ten g = ten(got[0].fields);
    const Ten h = ten(hk[0].fields);
    const double e = scaled(g, ref, 0), hh = scaled(g, ref, 1);
    const double target = f > 1000.0 ? 1e-5 : 1e-6;
    const bool is_short = e > got[0].error_e || hh > got[0].error_h;
    const bool over = std::max(e, hh) > target;
    ++rows;
    short_rows += is_short;
    over_rows += over;
    char rr[48];
    std::snprintf(rr, sizeof rr, "(%g,%g)", x, y);
    std::printf("%-16s %16s %9g %9.1e %9.1e %9.1e %9.1e %9.1e %9.1e  %s%s\n", name.c_str(), rr, f, e, hh,
                got[0].error_e, got[0].error_h, scaled(h, ref, 0), scaled(h, ref, 1), is_short ? "short " : "",
                over ? "over" : "");
  }
  std::printf("%d rows: the estimate below the error on %d, the error above the target on %d\n", rows, short_rows,
              over_rows);
}
