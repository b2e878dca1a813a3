// The accurate integration over layered earths against references it does not
// contain: the isotropic TE/TM Hankel-transform solution of
// tools/reference_isotropic.py (fixture isotropic_reference.txt), the
// quasi-static half-space closed forms, the static anisotropic half-space, the
// mirror symmetry at x = y, and the error estimate against the true error.
// Every evaluation runs with the floating-point traps armed.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "accurate/core_adapter.hpp"
#include "accurate/error_measures.hpp"
#include "earth/earth.hpp"
#include "synthesis/closed_forms.hpp"

namespace {

namespace acc = csamt::accurate;
using acc::cplx;
using acc::Spectrum;

std::vector<csamt::Layer> layers(std::initializer_list<std::array<double, 3>> ls) {
  std::vector<csamt::Layer> m;
  for (const auto& l : ls) m.push_back({l[0], l[1], l[2]});
  return m;
}

// Traps armed for the scope: any overflow, underflow, division by zero or
// invalid operation ends the test program with SIGFPE.
class Traps {
 public:
  Traps() {
    std::feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW);
  }
  ~Traps() { fedisableexcept(FE_ALL_EXCEPT); }
};

acc::PlaneResult accurate(const std::vector<csamt::Layer>& m, double f, double x, double y) {
  const Traps traps;
  const csamt::Earth earth(m, f);
  return acc::integrate_layered(earth, x, y);
}

struct Reference {
  std::string model;
  double x, y, f;
  Spectrum fields;
};

const std::vector<Reference>& references() {
  static const std::vector<Reference> refs = [] {
    std::vector<Reference> out;
    std::ifstream in(CSAMT_TEST_DIR "/fixtures/isotropic_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      Reference r;
      ls >> r.model >> r.x >> r.y >> r.f;
      for (auto& v : r.fields) {
        double re, im;
        ls >> re >> im;
        v = {re, im};
      }
      out.push_back(r);
    }
    return out;
  }();
  return refs;
}

const std::map<std::string, std::vector<csamt::Layer>>& reference_models() {
  static const std::map<std::string, std::vector<csamt::Layer>> m = {
      {"three_layer", layers({{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}})},
      {"resistive_cover", layers({{0.0001, 1, 200}, {1, 1, 0}})},
      {"half_space", layers({{0.01, 1, 0}})}};
  return m;
}

// Representative cases of the accuracy table (tools/accuracy_table prints all
// 144), with the scaled error each must reach: receivers near the source with
// unequal offsets, on an axis, far off; low and middle frequencies.
struct Case {
  const char* model;
  double x, y, f;
  double field_tol, z_tol;
};

class AgainstHankelReference : public ::testing::TestWithParam<Case> {};

TEST_P(AgainstHankelReference, FieldsAndTensorWithinToleranceAndEstimateBoundsTheError) {
  const Case c = GetParam();
  const Reference* ref = nullptr;
  for (const auto& r : references())
    if (r.model == c.model && r.x == c.x && r.y == c.y && r.f == c.f) ref = &r;
  ASSERT_NE(ref, nullptr) << "no reference for the case; run tools/make_isotropic_fixture.sh";
  const acc::PlaneResult r = accurate(reference_models().at(c.model), c.f, c.x, c.y);
  const acc::Measures m = acc::measure(r, ref->fields);
  EXPECT_LT(m.e_err, c.field_tol);
  EXPECT_LT(m.h_err, c.field_tol);
  EXPECT_LT(m.z_err, c.z_tol);
  EXPECT_LT(m.ab_err, c.z_tol);
  EXPECT_GE(m.e_est, m.e_err);
  EXPECT_GE(m.h_est, m.h_err);
  EXPECT_GE(m.z_est, m.z_err);
  EXPECT_GE(m.ab_est, m.ab_err);
}

INSTANTIATE_TEST_SUITE_P(
    Isotropic, AgainstHankelReference,
    ::testing::Values(Case{"three_layer", 1000, 1000, 0.1, 1e-7, 1e-7},  // the program's point
                      Case{"three_layer", 10, 1, 10, 1e-7, 1e-7},       // 10:1 offsets near the source
                      Case{"three_layer", 30, 10, 1000, 1e-7, 1e-7},
                      Case{"three_layer", 8000, 300, 0.1, 1e-7, 1e-7},  // far, near the x axis
                      Case{"three_layer", 0, 2000, 10, 1e-7, 1e-7},     // on the y axis
                      Case{"three_layer", -4000, 6000, 0.1, 1e-7, 1e-7},
                      Case{"half_space", 5000, 0, 0.1, 1e-7, 1e-7},     // on the x axis
                      Case{"half_space", 1000, 1000, 1000, 5e-6, 1e-6},
                      Case{"resistive_cover", 30, 10, 10, 1e-7, 1e-7},   // 1e4 contrast
                      Case{"resistive_cover", 1000, 1000, 10, 1e-6, 1e-6},
                      // Beyond k0 rho = 1 the branch point's error is large and
                      // shared by both rules: the tensor's estimate must still
                      // bound it (there it comes from the field estimates).
                      Case{"three_layer", 8000, 300, 10000, 1e-2, 1e-2},
                      Case{"three_layer", 20000, 5000, 3000, 1e-2, 1e-2}));

// Quasi-static half-space closed forms (air an insulator: they differ from the
// full solution by about omega eps0 / sigma, 5.6e-9 at 1 Hz over 0.01 S/m).
TEST(AccurateIntegration, QuasiStaticHalfSpaceClosedForms) {
  const double sigma = 0.01, f = 1.0;
  for (const auto& p : {std::array<double, 2>{1000, 1000}, {300, -50}, {-30, 10}, {10, 1}, {2000, 0}}) {
    const acc::PlaneResult r = accurate(layers({{sigma, 1, 0}}), f, p[0], p[1]);
    const auto cx = closed_form::x_dipole(sigma, f, p[0], p[1]);
    const auto cy = closed_form::y_dipole(sigma, f, p[0], p[1]);
    const double sx = std::max(std::abs(cx.ex), std::abs(cx.ey));
    const double sy = std::max(std::abs(cy.ex), std::abs(cy.ey));
    EXPECT_LT(std::abs(r.fields[acc::x_ex] - cx.ex) / sx, 1e-6) << p[0] << "," << p[1];
    EXPECT_LT(std::abs(r.fields[acc::x_ey] - cx.ey) / sx, 1e-6) << p[0] << "," << p[1];
    EXPECT_LT(std::abs(r.fields[acc::y_ex] - cy.ex) / sy, 1e-6) << p[0] << "," << p[1];
    EXPECT_LT(std::abs(r.fields[acc::y_ey] - cy.ey) / sy, 1e-6) << p[0] << "," << p[1];
  }
}

// Far below every skin wavenumber (1e-7 Hz: (rho/delta)^2 below 1e-8 at these
// offsets) the electric field of an anisotropic half-space is its static field: the closed form of the potential
// 1/(2 pi sqrt(sx sy sz) sqrt(x^2/sx + y^2/sy)), here written out independently.
TEST(AccurateIntegration, AnisotropicHalfSpaceAtLowFrequencyIsTheStaticField) {
  constexpr double kPi = 3.141592653589793;
  for (double lamda : {0.25, 2.0, 4.0}) {
    const double s = 0.1, sx = s, sy = s / (lamda * lamda), sz = s;
    for (const auto& p : {std::array<double, 2>{100, 50}, {-20, 70}, {300, 0}}) {
      const acc::PlaneResult r = accurate(layers({{s, lamda, 0}}), 1e-7, p[0], p[1]);
      const double x = p[0], y = p[1];
      const double q = x * x / sx + y * y / sy;
      const double c = 1.0 / (2 * kPi * std::sqrt(sx * sy * sz));
      const double exx = c * (3 * x * x / (sx * sx) - q / sx) / std::pow(q, 2.5);
      const double exy = c * 3 * x * y / (sx * sy) / std::pow(q, 2.5);
      const double eyy = c * (3 * y * y / (sy * sy) - q / sy) / std::pow(q, 2.5);
      const double scale = std::max({std::fabs(exx), std::fabs(exy), std::fabs(eyy)});
      EXPECT_LT(std::abs(r.fields[acc::x_ex] - exx) / scale, 1e-6) << lamda;
      EXPECT_LT(std::abs(r.fields[acc::x_ey] - exy) / scale, 1e-6) << lamda;
      EXPECT_LT(std::abs(r.fields[acc::y_ey] - eyy) / scale, 1e-6) << lamda;
    }
  }
}

// Mirror symmetry in x = y over a horizontally isotropic layered earth: exact
// relations between the two dipoles' fields; the accurate integration takes
// (a, a) in the direct frame, where nothing in the sums enforces them.
TEST(AccurateIntegration, MirrorSymmetryAtEqualOffsets) {
  const acc::PlaneResult r = accurate(layers({{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}}), 10.0, 700, 700);
  const auto& f = r.fields;
  const double se = std::max(std::abs(f[acc::x_ex]), std::abs(f[acc::x_ey]));
  const double sh = std::max({std::abs(f[acc::x_hx]), std::abs(f[acc::x_hy]), std::abs(f[acc::x_hz])});
  EXPECT_LT(std::abs(f[acc::y_ex] - f[acc::x_ey]) / se, 1e-12);
  EXPECT_LT(std::abs(f[acc::y_ey] - f[acc::x_ex]) / se, 1e-12);
  EXPECT_LT(std::abs(f[acc::y_hx] + f[acc::x_hy]) / sh, 1e-12);
  EXPECT_LT(std::abs(f[acc::y_hy] + f[acc::x_hx]) / sh, 1e-12);
  EXPECT_LT(std::abs(f[acc::y_hz] + f[acc::x_hz]) / sh, 1e-12);
}

// Anisotropic earths have no reference here but themselves: the direct frame
// and the diagonal frame (turned with the receiver's azimuth) sample disjoint
// wavenumbers, so their agreement at one receiver is a self-convergence check
// of every rule at once.  Measured over 0.01-300 Hz and 30 m - 1.2 km: up to
// 9e-4 in E with lamda 2 in a 300 m top layer (the direct frame's two rules
// disagree there by as much, so the estimate says it), 8e-8 with lamda 0.5 below
// a resistive cover, 1.2e-5 on a lamda 0.25 half-space; the two frames'
// estimates together cover every difference.
TEST(AccurateIntegration, AnisotropicEarthsAgreeInBothFrames) {
  struct Earthy {
    std::vector<csamt::Layer> model;
    double tolerance;
    bool covered;
  };
  const std::vector<Earthy> models = {{layers({{0.01, 2.0, 300}, {0.1, 1, 0}}), 1.5e-3, true},
                                      {layers({{0.001, 1, 200}, {0.05, 0.5, 500}, {0.01, 1, 0}}), 1e-6, true},
                                      {layers({{0.02, 0.25, 0}}), 3e-5, true}};
  for (const auto& [m, tolerance, covered] : models) {
    for (const auto& p : {std::array<double, 2>{1000, 700}, {-300, 200}, {40, 25}}) {
      for (double f : {0.01, 10.0, 300.0}) {
        const Traps traps;
        const csamt::Earth earth(m, f);
        const acc::CoreSampler sampler{earth};
        const auto facts = acc::earth_facts(earth);
        const acc::PlaneResult d = acc::integrate_plane(sampler, facts, p[0], p[1], acc::Frame::direct);
        const acc::PlaneResult g = acc::integrate_plane(sampler, facts, p[0], p[1], acc::Frame::diagonal);
        for (std::size_t dip = 0; dip < 2; ++dip) {
          double se = 0.0, sh = 0.0;
          for (std::size_t c = 5 * dip; c < 5 * dip + 5; ++c)
            (c - 5 * dip < 2 ? se : sh) = std::max(c - 5 * dip < 2 ? se : sh, std::abs(d.fields[c]));
          for (std::size_t c = 5 * dip; c < 5 * dip + 5; ++c) {
            const double diff = std::abs(d.fields[c] - g.fields[c]);
            EXPECT_LT(diff / (c - 5 * dip < 2 ? se : sh), tolerance) << p[0] << "," << p[1] << " " << f << " Hz, " << c;
            if (covered) {
              EXPECT_LE(diff, d.error[c] + g.error[c]) << p[0] << "," << p[1] << " " << f << " Hz, " << c;
            }
          }
        }
      }
    }
  }
}

// Valid models at the edges of what the integration is asked to take --
// contrasts of 1e7, anisotropy 0.25 and 4, 33 layers, 1 m to 20 km, on and off
// the axes, 0.1 mHz to 10 kHz -- raise no floating-point exception (traps
// armed: an overflow, underflow, division by zero or invalid operation ends
// the test program) and give finite fields and estimates.
TEST(AccurateIntegration, NoFloatingPointExceptionAtTheEdgesOfValidModels) {
  std::vector<csamt::Layer> many;
  for (int i = 0; i < 32; ++i) many.push_back({i % 2 ? 0.1 : 0.001, i % 3 ? 1.0 : 2.0, 50.0});
  many.push_back({0.01, 1.0, 0.0});
  struct Edge {
    std::vector<csamt::Layer> model;
    double f, x, y;
  };
  const std::vector<Edge> edges = {
      {layers({{1e-5, 1, 10}, {100, 1, 0}}), 1.0, 20000, 0},  // window nodes near the pole at low k0
      {layers({{1e-5, 1, 10}, {100, 1, 0}}), 1e4, 1, 0},
      {layers({{100, 4, 1}, {1e-5, 0.25, 0}}), 1e-4, -15000, 13000},
      {layers({{100, 4, 1}, {1e-5, 0.25, 0}}), 1e4, 0.02, 0.5},
      {layers({{0.01, 0.25, 5000}, {1e-3, 4, 0}}), 1e3, 5, -3000},
      {layers({{1e-4, 1, 0}}), 1e4, 20000, 0},  // k0 rho = 4: the polar window at full size
      {many, 10.0, 1000, 300},
  };
  for (const Edge& e : edges) {
    const acc::PlaneResult r = accurate(e.model, e.f, e.x, e.y);
    for (std::size_t c = 0; c < 10; ++c) {
      EXPECT_TRUE(std::isfinite(r.fields[c].real()) && std::isfinite(r.fields[c].imag())) << e.x << "," << e.y;
      EXPECT_TRUE(std::isfinite(r.error[c])) << e.x << "," << e.y;
    }
  }
}

}  // namespace
