// Two independent isotropic references against each other and against the
// accurate integration: the TE/TM Hankel-transform fixture of
// tools/reference_isotropic.py (Python, Gauss-Legendre panels and Wynn
// extrapolation) and the library's Hankel path (src/hankel, J0/J1 filters on a
// shared grid and its own branch-point split).  The two agree to 5e-7 up to
// 1 kHz and 3e-5 above, which validates the fixture the accuracy table uses;
// on receivers and frequencies the fixture does not hold, the accurate
// integration must agree with the Hankel path within the two estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "accurate/core_adapter.hpp"
#include "accurate/error_measures.hpp"
#include "earth/earth.hpp"
#include "hankel/hankel.hpp"

namespace {

namespace acc = csamt::accurate;
using acc::Spectrum;

Spectrum spectrum(const csamt::hankel::Result& r) {
  return {r.x_dipole.ex, r.x_dipole.ey, r.x_dipole.hx, r.x_dipole.hy, r.x_dipole.hz,
          r.y_dipole.ex, r.y_dipole.ey, r.y_dipole.hx, r.y_dipole.hy, r.y_dipole.hz};
}

const std::map<std::string, std::vector<csamt::hankel::Layer>>& hankel_models() {
  static const std::map<std::string, std::vector<csamt::hankel::Layer>> m = {
      {"three_layer", {{0.01, 500}, {0.1, 300}, {0.002, 0}}},
      {"resistive_cover", {{0.0001, 200}, {1, 0}}},
      {"half_space", {{0.01, 0}}}};
  return m;
}

TEST(HankelCrossCheck, FixtureAndHankelPathAgree) {
  std::ifstream in(CSAMT_TEST_DIR "/fixtures/isotropic_reference.txt");
  std::string line;
  int n = 0;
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
    // One receiver per model and frequency keeps the test fast; the tool run
    // covers all 144 (worst 4.9e-7 up to 1 kHz, 2.8e-5 above).
    if (!(x == 8000 || x == 10)) continue;
    const auto h = csamt::hankel::fields(hankel_models().at(name), f, {{x, y}});
    const acc::Measures m = acc::measure(spectrum(h[0]), ref);
    const double tol = f <= 1000 ? 1e-6 : 3e-5;
    EXPECT_LT(m.e_err, tol) << name << " (" << x << ", " << y << ") " << f << " Hz";
    EXPECT_LT(m.h_err, tol) << name << " (" << x << ", " << y << ") " << f << " Hz";
    ++n;
  }
  EXPECT_EQ(n, 36);
}

TEST(HankelCrossCheck, AccurateIntegrationWithinTheEstimatesOfBoth) {
  struct Case {
    const char* model;
    std::vector<std::array<double, 3>> layers;  // sigma, lamda, thickness
    double f, x, y;
  };
  const std::vector<Case> cases = {
      {"three_layer", {{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}}, 100.0, -700, 2500},
      {"three_layer", {{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}}, 3000.0, 3, 40},
      {"half_space", {{0.01, 1, 0}}, 1.0, 1500, -1500},
      {"resistive_cover", {{0.0001, 1, 200}, {1, 1, 0}}, 0.01, 60, 25},
  };
  for (const Case& c : cases) {
    std::vector<csamt::Layer> m;
    for (const auto& l : c.layers) m.push_back({l[0], l[1], l[2]});
    const csamt::Earth earth(m, c.f);
    const acc::PlaneResult r = acc::integrate_layered(earth, c.x, c.y);
    const auto h = csamt::hankel::fields(hankel_models().at(c.model), c.f, {{c.x, c.y}})[0];
    const Spectrum hs = spectrum(h);
    for (std::size_t d = 0; d < 2; ++d) {
      double se = 0.0, sh = 0.0;
      for (std::size_t k = 5 * d; k < 5 * d + 5; ++k)
        (k - 5 * d < 2 ? se : sh) = std::max(k - 5 * d < 2 ? se : sh, std::abs(hs[k]));
      for (std::size_t k = 5 * d; k < 5 * d + 5; ++k) {
        const bool electric = k - 5 * d < 2;
        const double hankel_est = (electric ? h.error_e : h.error_h) * (electric ? se : sh);
        EXPECT_LE(std::abs(r.fields[k] - hs[k]), r.error[k] + hankel_est)
            << c.model << " (" << c.x << ", " << c.y << ") " << c.f << " Hz, component " << k;
      }
    }
  }
}

}  // namespace
