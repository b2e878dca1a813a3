// The end of the estimating paths' measured range: far receivers within it
// against the plane-wave impedance of the layered earth (the far-field limit,
// by its own recursion here); beyond it (k0 r > 200, a distance above 1e6 m)
// a refusal that names the range and costs no kernel samples.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace {

using csamt1d::cplx;
using I = csamt1d::Integration;
using ::testing::HasSubstr;

constexpr double pi = 3.141592653589793;
constexpr double mu0 = 4e-7 * pi;

// 100 ohm m over 100 m, 10 ohm m over 200 m, 500 ohm m.
csamt1d::Model issue_earth() { return csamt1d::Model({{0.01, 1.0, 100.0}, {0.1, 1.0, 200.0}, {0.002, 1.0, 0.0}}); }

// Apparent resistivity of a vertically incident plane wave (exp(-i omega t)):
// Z of the basement sqrt(-i omega mu0 rho), carried up through each layer by
// Z = Z0 (Z + Z0 t) / (Z0 + Z t), t = tanh(-i k h), k = sqrt(i omega mu0 / rho).
double plane_wave_rho(const std::vector<std::pair<double, double>>& layers, double f) {
  const double w = 2.0 * pi * f;
  const cplx i(0.0, 1.0);
  cplx z = std::sqrt(-i * w * mu0 * layers.back().first);
  for (auto it = layers.rbegin() + 1; it != layers.rend(); ++it) {
    const cplx z0 = std::sqrt(-i * w * mu0 * it->first);
    const cplx t = std::tanh(-i * std::sqrt(i * w * mu0 / it->first) * it->second);
    z = z0 * (z + z0 * t) / (z0 + z * t);
  }
  return std::norm(z) / (w * mu0);
}

// The receivers that gave 8.7e6 and 2.3e5 ohm m for an earth of about 100:
// on the Hankel path, far beyond a skin depth, within the plane-wave value to
// the path's target and with an estimate that says so.
TEST(MeasuredRange, FarReceiversReachThePlaneWaveImpedance) {
  const csamt1d::Model m = issue_earth();
  const std::vector<std::pair<double, double>> layers = {{100.0, 100.0}, {10.0, 200.0}, {500.0, 0.0}};
  struct Case {
    double r, f;
  };
  for (const Case& c : {Case{200e3, 1e4}, Case{500e3, 1e3}, Case{1e6, 1e3}}) {
    const csamt1d::Response r = csamt1d::evaluate(m, c.r, 0.0, c.f);
    EXPECT_EQ(r.integration, I::hankel);
    const double ref = plane_wave_rho(layers, c.f);
    EXPECT_NEAR(r.sounding[csamt1d::xy].rho_a / ref, 1.0, 1e-5) << c.r << " m, " << c.f << " Hz";
    EXPECT_NEAR(r.sounding[csamt1d::yx].rho_a / ref, 1.0, 1e-5) << c.r << " m, " << c.f << " Hz";
    EXPECT_LT(r.tensor_errors.zxy / std::abs(r.tensor.zxy), 1e-5);
  }
}

// At k0 r = 199 the Hankel path still gives the plane-wave value; at 201 both
// estimating paths refuse, automatic included, before any kernel is sampled
// (the polar path spends 2 - 7 s on such a case and returns estimates of 1 - 50).  A
// receiver beyond 1e6 m on an isotropic earth is refused with the range of
// both paths, not as a demand of the polar path alone.
TEST(MeasuredRange, BeyondItTheEstimatingPathsRefuseAtOnce) {
  const csamt1d::Model m = issue_earth();
  const csamt1d::Model aniso({{0.01, 2.0, 100.0}, {0.1, 1.0, 200.0}, {0.002, 1.0, 0.0}});
  const double f = 1e6;
  const double k0 = 2.0 * pi * f * std::sqrt(mu0 * csamt1d::eps0);
  {
    const csamt1d::Response r = csamt1d::evaluate(m, 199.0 / k0, 0.0, f);
    EXPECT_EQ(r.integration, I::hankel);
    EXPECT_NEAR(r.sounding[csamt1d::xy].rho_a / plane_wave_rho({{100.0, 100.0}, {10.0, 200.0}, {500.0, 0.0}}, f),
                1.0, 1e-4);
  }
  struct Case {
    const char* name;
    const csamt1d::Model* model;
    double x, y, freq;
    I integration;
    const char* says;
  };
  const Case cases[] = {
      {"automatic, isotropic", &m, 201.0 / k0, 0.0, f, I::automatic, "k0 r = 201"},
      {"hankel", &m, 0.0, 201.0 / k0, f, I::hankel,
       "exceeds 200, the end of the measured range of the hankel and polar"},
      {"polar", &m, 201.0 / k0, 0.0, f, I::polar, "exceeds 200"},
      {"automatic, anisotropic", &aniso, 150.0 / k0, 150.0 / k0, f, I::automatic, "exceeds 200"},
      {"1001 km, isotropic", &m, 1.001e6, 0.0, 1e3, I::automatic,
       "the distance from the source exceeds 1e6 m, the end of the range of the hankel and polar integrations"},
  };
  for (const Case& c : cases) {
    try {
      (void)csamt1d::evaluate(*c.model, c.x, c.y, c.freq, nullptr, c.integration);
      ADD_FAILURE() << c.name << ": not refused";
    } catch (const csamt1d::IntegrationError& e) {
      EXPECT_THAT(e.what(), HasSubstr(c.says)) << c.name;
    }
    // The receivers' call refuses the same way.
    EXPECT_THROW((void)csamt1d::evaluate(*c.model, {{c.x, c.y}}, c.freq, nullptr, c.integration),
                 csamt1d::IntegrationError)
        << c.name;
  }
}

}  // namespace
