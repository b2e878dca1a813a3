// Accuracy of the accurate and of the grid integration against reference
// fields (tests/accurate/fixtures/isotropic_reference.txt, written by
// tools/reference_isotropic.py): per model, receiver and frequency the scaled
// errors of the fields (E over the largest |E| of its dipole, H over the
// largest |H|), of Z (over max |Z|) and of the tipper (over max(|A|, |B|)),
// with the accurate integration's own error estimates beside them.
//
// Usage: accuracy_table [FIXTURE]
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <vector>
#include <sstream>
#include <string>

#include "accurate/core_adapter.hpp"
#include "accurate/error_measures.hpp"
#include "earth/earth.hpp"
#include "synthesis/fields.hpp"

namespace {

using csamt::accurate::Spectrum;

const std::map<std::string, std::vector<csamt::Layer>> models() {
  auto make = [](std::initializer_list<std::array<double, 3>> ls) {
    std::vector<csamt::Layer> m;
    for (const auto& l : ls) m.push_back({l[0], l[1], l[2]});
    return m;
  };
  return {{"three_layer", make({{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}})},
          {"resistive_cover", make({{0.0001, 1, 200}, {1, 1, 0}})},
          {"half_space", make({{0.01, 1, 0}})}};
}

Spectrum grid_fields(const csamt::Earth& earth, double x, double y) {
  const csamt::Fields g = csamt::integrate(earth, x, y);
  return {g.x.ex, g.x.ey, g.x.hx, g.x.hy, g.x.hz, g.y.ex, g.y.ey, g.y.hx, g.y.hy, g.y.hz};
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : CSAMT_SOURCE_DIR "/tests/accurate/fixtures/isotropic_reference.txt";
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "accuracy_table: cannot open %s\n", path.c_str());
    return 1;
  }
  const auto ms = models();
  std::printf("%-16s %8s %8s %8s | %-8s %-8s %-8s %-8s | %-8s %-8s %-8s %-8s | %-8s %-8s\n", "model", "x", "y",
              "freq", "E err", "E est", "H err", "H est", "Z err", "Z est", "AB err", "AB est", "grid E", "grid Z");
  std::string line;
  csamt::accurate::Measures worst_low{}, worst_high{};
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    double x, y, f;
    ls >> name >> x >> y >> f;
    Spectrum ref{};
    for (auto& v : ref) {
      double re, im;
      ls >> re >> im;
      v = {re, im};
    }
    const csamt::Earth earth(ms.at(name), f);
    const auto r = csamt::accurate::integrate_layered(earth, x, y);
    const auto m = csamt::accurate::measure(r, ref);
    double grid_e = NAN, grid_z = NAN;
    if (csamt::choose_frame(x, y) == csamt::GridFrame::direct || (x != y && x != -y)) {
      const auto gm = csamt::accurate::measure(grid_fields(earth, x, y), ref);
      grid_e = gm.e_err;
      grid_z = gm.z_err;
    }
    std::printf("%-16s %8g %8g %8g | %.1e  %.1e  %.1e  %.1e  | %.1e  %.1e  %.1e  %.1e  | %.1e  %.1e\n", name.c_str(),
                x, y, f, m.e_err, m.e_est, m.h_err, m.h_est, m.z_err, m.z_est, m.ab_err, m.ab_est, grid_e, grid_z);
    auto& w = f <= 1000.0 ? worst_low : worst_high;
    w = csamt::accurate::worst(w, m);
  }
  for (const auto* w : {&worst_low, &worst_high}) {
    std::printf("worst %s: E %.1e (est %.1e)  H %.1e (est %.1e)  Z %.1e (est %.1e)  AB %.1e (est %.1e)\n",
                w == &worst_low ? "<= 1 kHz" : " > 1 kHz", w->e_err, w->e_est, w->h_err, w->h_est, w->z_err,
                w->z_est, w->ab_err, w->ab_est);
  }
  return 0;
}
