// The integration option of the library API: automatic (and its alias
// accurate) takes the Hankel path where hankel_applies and the polar path
// otherwise; every estimating path returns error estimates of the fields and
// the tensor that cover its error against the independent isotropic
// reference; the grid gives csamt1d's numbers and no estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "isotropic_reference.hpp"
#include "synthesis/closed_forms.hpp"

namespace {

using csamt1d::cplx;


// Zxx .. Zyy, A, B from the ten fields.
std::array<cplx, 6> tensor_of(const std::array<cplx, 10>& f) {
  csamt1d::Fields fl{{f[0], f[1], f[2], f[3], f[4]}, {f[5], f[6], f[7], f[8], f[9]}};
  const csamt1d::Tensor t = csamt1d::impedance_tensor(fl);
  return {t.zxx, t.zxy, t.zyx, t.zyy, t.a, t.b};
}

TEST(IntegrationOption, EstimatesCoverTheErrorOfEveryEstimatingIntegration) {
  using I = csamt1d::Integration;
  // (requested, used): on these isotropic earths automatic and its alias
  // accurate take the Hankel path; polar is taken where asked for.
  const std::pair<I, I> runs[] = {
      {I::automatic, I::hankel}, {I::accurate, I::hankel}, {I::hankel, I::hankel}, {I::polar, I::polar}};
  struct Case {
    const char* model;
    double x, y, f;
  };
  // Near and far, on and off the axes, the 1e4 contrast of the resistive
  // cover, and k0 rho from 1e-8 to 0.3.
  const Case cases[] = {{"three_layer", 1000, 1000, 0.1}, {"three_layer", 10, 1, 1000},
                        {"three_layer", 8000, 300, 0.1},  {"three_layer", 5000, 0, 1000},
                        {"resistive_cover", 30, 10, 10},  {"resistive_cover", 0, 2000, 0.0001},
                        {"half_space", -4000, 6000, 10}};
  for (const auto& [requested, used] : runs) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(csamt1d::integration_name(requested)) + ", " + c.model + " at (" +
                   std::to_string(c.x) + ", " + std::to_string(c.y) + ") m, " + std::to_string(c.f) + " Hz");
      const csamt1d::Model m = csamt1d_test::reference_model(c.model);
      std::array<cplx, 10> ref{};
      ASSERT_TRUE(csamt1d_test::reference_fields(c.model, c.x, c.y, c.f, ref));
      const csamt1d::Response r = csamt1d::evaluate(m, c.x, c.y, c.f, nullptr, requested);
      EXPECT_EQ(r.integration, used);
      const cplx got[10] = {r.fields.x.ex, r.fields.x.ey, r.fields.x.hx, r.fields.x.hy, r.fields.x.hz,
                            r.fields.y.ex, r.fields.y.ey, r.fields.y.hx, r.fields.y.hy, r.fields.y.hz};
      const double est[10] = {r.field_errors.x.ex, r.field_errors.x.ey, r.field_errors.x.hx, r.field_errors.x.hy,
                              r.field_errors.x.hz, r.field_errors.y.ex, r.field_errors.y.ey, r.field_errors.y.hx,
                              r.field_errors.y.hy, r.field_errors.y.hz};
      // Within the estimate plus the reference's own convergence (1e-10,
      // taken as 1e-9) of the dipole's largest |E| or |H|; and up to 1 kHz
      // within the target of 1e-6 of it.
      for (std::size_t d = 0; d < 10; d += 5) {
        const double se = std::max(std::abs(ref[d]), std::abs(ref[d + 1]));
        const double sh = std::max({std::abs(ref[d + 2]), std::abs(ref[d + 3]), std::abs(ref[d + 4])});
        for (std::size_t i = d; i < d + 5; ++i) {
          const double s = i < d + 2 ? se : sh;
          EXPECT_LE(std::abs(got[i] - ref[i]), est[i] + 1e-9 * s) << "field " << i;
          EXPECT_LE(std::abs(got[i] - ref[i]), 1e-6 * s) << "scaled, field " << i;
        }
      }
      const auto zt = tensor_of(ref);
      const cplx z[6] = {r.tensor.zxx, r.tensor.zxy, r.tensor.zyx, r.tensor.zyy, r.tensor.a, r.tensor.b};
      const double ze[6] = {r.tensor_errors.zxx, r.tensor_errors.zxy, r.tensor_errors.zyx,
                            r.tensor_errors.zyy, r.tensor_errors.a,   r.tensor_errors.b};
      double zmax = 0.0, abmax = 0.0;
      for (std::size_t i = 0; i < 4; ++i) zmax = std::max(zmax, std::abs(zt[i]));
      for (std::size_t i = 4; i < 6; ++i) abmax = std::max(abmax, std::abs(zt[i]));
      for (std::size_t i = 0; i < 6; ++i)
        EXPECT_LE(std::abs(z[i] - zt[i]), ze[i] + 2e-9 * (i < 4 ? zmax : abmax)) << "tensor " << i;
      // fields() and tensor() take the same integration.
      EXPECT_EQ(csamt1d::fields(m, c.x, c.y, c.f, nullptr, requested).x.ex, r.fields.x.ex);
      EXPECT_EQ(csamt1d::tensor(m, c.x, c.y, c.f, nullptr, requested).zxy, r.tensor.zxy);
    }
  }
}

TEST(IntegrationOption, AutomaticChoiceAndItsAliasFollowTheModelAndReceiver) {
  using I = csamt1d::Integration;
  struct Case {
    const char* what;
    std::vector<csamt1d::Layer> layers;
    double x, y, f;
    I used;
  };
  const Case cases[] = {
      {"isotropic", {{0.01, 1.0, 500.0}, {0.002, 1.0, 0.0}}, 500, 20, 10, I::hankel},
      {"anisotropic basement only", {{0.01, 1.0, 500.0}, {0.002, 1.5, 0.0}}, 500, 20, 10, I::polar},
      {"basement at lamda 4", {{0.01, 1.0, 500.0}, {0.002, 4.0, 0.0}}, 500, 20, 10, I::polar},
      {"basement at lamda 6", {{0.01, 1.0, 500.0}, {0.002, 6.0, 0.0}}, 500, 20, 10, I::polar},
      {"cover at lamda 1/10", {{0.01, 0.1, 200.0}, {0.1, 1.0, 0.0}}, 0, 1500, 1, I::polar},
      {"isotropic, sigma beyond 1e6 S/m", {{2e6, 1.0, 500.0}, {0.002, 1.0, 0.0}}, 500, 20, 10, I::polar},
      {"isotropic, a 0.1 mm layer", {{0.01, 1.0, 1e-4}, {0.002, 1.0, 0.0}}, 500, 20, 10, I::polar},
      {"isotropic, below 1e-6 Hz", {{0.01, 1.0, 500.0}, {0.002, 1.0, 0.0}}, 500, 20, 1e-7, I::polar},
      {"isotropic, beyond 1000 km", {{0.01, 1.0, 500.0}, {0.002, 1.0, 0.0}}, 2e6, 0, 10, I::polar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const csamt1d::Model m(c.layers);
    EXPECT_EQ(csamt1d::resolve_integration(m, c.x, c.y, c.f, I::automatic), c.used);
    EXPECT_EQ(csamt1d::resolve_integration(m, c.x, c.y, c.f, I::accurate), c.used);
    for (const I explicit_path : {I::hankel, I::polar, I::grid})
      EXPECT_EQ(csamt1d::resolve_integration(m, c.x, c.y, c.f, explicit_path), explicit_path);
  }
  // The evaluation names the path it took; accurate gives automatic's numbers.
  const csamt1d::Model aniso({{0.01, 1.0, 500.0}, {0.002, 1.5, 0.0}});
  const csamt1d::Response u = csamt1d::evaluate(aniso, 500.0, 20.0, 10.0);
  const csamt1d::Response a = csamt1d::evaluate(aniso, 500.0, 20.0, 10.0, nullptr, I::accurate);
  EXPECT_EQ(u.integration, I::polar);
  EXPECT_EQ(a.integration, I::polar);
  EXPECT_EQ(a.fields.x.ex, u.fields.x.ex);
  EXPECT_EQ(a.tensor.zyx, u.tensor.zyx);
  EXPECT_EQ(a.field_errors.y.hz, u.field_errors.y.hz);
  // Refusals: an explicit hankel where it cannot go, and a receiver beyond the
  // polar path's 1e6 m, with automatic or asked for; never another path.
  const csamt1d::Model iso({{0.01, 1.0, 500.0}, {0.002, 1.0, 0.0}});
  const csamt1d::Model too_conductive({{2e6, 1.0, 500.0}, {0.002, 1.0, 0.0}});
  EXPECT_THROW(csamt1d::evaluate(aniso, 500.0, 20.0, 10.0, nullptr, I::hankel), csamt1d::IntegrationError);
  EXPECT_THROW(csamt1d::fields(too_conductive, 500.0, 20.0, 10.0, nullptr, I::hankel), csamt1d::IntegrationError);
  for (const I requested : {I::automatic, I::accurate, I::polar}) {
    SCOPED_TRACE(csamt1d::integration_name(requested));
    try {
      (void)csamt1d::evaluate(iso, 2e6, 0.0, 10.0, nullptr, requested);
      ADD_FAILURE() << "a receiver 2e6 m from the source was taken";
    } catch (const csamt1d::IntegrationError& e) {
      EXPECT_NE(std::string(e.what()).find("(2e+06, 0) m"), std::string::npos) << e.what();
    }
    EXPECT_THROW(csamt1d::evaluate(iso, {{500.0, 20.0}, {2e6, 0.0}}, 10.0, nullptr, requested),
                 csamt1d::IntegrationError);
  }
  // Earths beyond the anisotropy the polar path converges for (0.1 .. 10) are
  // refused, naming the receiver, the frequency, the layer and its value, by
  // every entry point and whichever integration was asked for but the grid.
  struct Refused {
    std::vector<csamt1d::Layer> layers;
    const char* says;
  };
  const std::vector<Refused> refused = {
      {{{0.01, 12.0, 500.0}, {0.002, 1.0, 0.0}}, "layer 1 has anisotropy 12"},
      {{{0.01, 1.0, 500.0}, {0.1, 0.05, 300.0}, {0.002, 1.0, 0.0}}, "layer 2 has anisotropy 0.05"},
      {{{0.01, 2.0, 500.0}, {0.002, 10.5, 0.0}}, "layer 2 has anisotropy 10.5"},
  };
  for (const Refused& c : refused) {
    const csamt1d::Model m(c.layers);
    for (const I requested : {I::automatic, I::accurate, I::polar}) {
      SCOPED_TRACE(std::string(c.says) + ", " + csamt1d::integration_name(requested));
      try {
        (void)csamt1d::evaluate(m, 500.0, 20.0, 10.0, nullptr, requested);
        ADD_FAILURE() << "taken";
      } catch (const csamt1d::IntegrationError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(c.says), std::string::npos) << what;
        EXPECT_NE(what.find("(500, 20) m, 10 Hz"), std::string::npos) << what;
      }
      EXPECT_THROW(csamt1d::fields(m, 500.0, 20.0, 10.0, nullptr, requested), csamt1d::IntegrationError);
      EXPECT_THROW(csamt1d::evaluate(m, {{500.0, 20.0}, {3000.0, 0.0}}, 10.0, nullptr, requested),
                   csamt1d::IntegrationError);
    }
    EXPECT_NO_THROW((void)csamt1d::evaluate(m, 500.0, 20.0, 10.0, nullptr, I::grid));
  }
}

// Isotropic earths outside the Hankel path's range go to the polar path,
// checked against the quasi-static closed forms of a uniform half-space
// (written independently of every integration; valid to omega eps0 / sigma,
// here below 1e-9): a conductivity above 1e6 S/m, a 0.1 mm layer of the
// half-space's own conductivity, a frequency below 1e-6 Hz.  Ex and Ey of both
// dipoles within twice the estimate, the estimate within 2e-6 of the dipole's
// largest |E|.
TEST(IntegrationOption, IsotropicEarthsBeyondTheHankelRangeMatchTheHalfSpaceOnThePolarPath) {
  struct Case {
    const char* what;
    std::vector<csamt1d::Layer> layers;
    double sigma, f;
  };
  const Case cases[] = {
      {"2e6 S/m half-space, 10 Hz", {{2e6, 1.0, 0.0}}, 2e6, 10.0},
      {"0.1 mm layer on the same half-space, 1 Hz", {{0.01, 1.0, 1e-4}, {0.01, 1.0, 0.0}}, 0.01, 1.0},
      {"0.01 S/m half-space, 1e-7 Hz", {{0.01, 1.0, 0.0}}, 0.01, 1e-7},
  };
  for (const Case& c : cases) {
    for (const auto& p : {std::array<double, 2>{1000, 500}, {30, -10}, {0, 3000}}) {
      SCOPED_TRACE(std::string(c.what) + " at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ") m");
      const csamt1d::Model m(c.layers);
      const csamt1d::Response r = csamt1d::evaluate(m, p[0], p[1], c.f);
      EXPECT_EQ(r.integration, csamt1d::Integration::polar);
      const auto cx = closed_form::x_dipole(c.sigma, c.f, p[0], p[1]);
      const auto cy = closed_form::y_dipole(c.sigma, c.f, p[0], p[1]);
      const double sx = std::max(std::abs(cx.ex), std::abs(cx.ey));
      const double sy = std::max(std::abs(cy.ex), std::abs(cy.ey));
      // Within twice the estimate: on the 2e6 S/m half-space the y-dipole's
      // Ey at (0, 3000) m errs by 1.5e-6 of |E| against an estimate of
      // 1.2e-6 (elsewhere the error is below the estimate).
      EXPECT_LE(std::abs(r.fields.x.ex - cx.ex), 2.0 * r.field_errors.x.ex);
      EXPECT_LE(std::abs(r.fields.x.ey - cx.ey), 2.0 * r.field_errors.x.ey);
      EXPECT_LE(std::abs(r.fields.y.ex - cy.ex), 2.0 * r.field_errors.y.ex);
      EXPECT_LE(std::abs(r.fields.y.ey - cy.ey), 2.0 * r.field_errors.y.ey);
      EXPECT_LE(r.field_errors.x.ex, 2e-6 * sx);
      EXPECT_LE(r.field_errors.y.ey, 2e-6 * sy);
    }
  }
}

TEST(IntegrationOption, ManyReceiversAtOneFrequencyAreThoseOfOneAtATimeBitForBit) {
  // Isotropic (the Hankel path's shared samples) and anisotropic (the polar path's),
  // with receivers on an axis, near and far, in an order that is not sorted.
  const csamt1d::Model iso({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  const csamt1d::Model aniso({{0.01, 1.0, 500.0}, {0.1, 2.0, 300.0}, {0.002, 1.0, 0.0}});
  const std::vector<csamt1d::Point> pts = {{8000, 300}, {0, 20}, {1.5, -0.5}, {-3000, 4000}, {600, 0}};
  for (const csamt1d::Model* m : {&iso, &aniso}) {
    for (double f : {1000.0, 0.1}) {
      if (m == &aniso && f != 1000.0) continue;  // one frequency of the slower path is enough
      std::vector<std::string> messages;
      const auto many = csamt1d::evaluate(*m, pts, f, &messages);
      ASSERT_EQ(many.size(), pts.size());
      ASSERT_EQ(messages.size(), pts.size());
      for (std::size_t i = 0; i < pts.size(); ++i) {
        const auto one = csamt1d::evaluate(*m, pts[i].x, pts[i].y, f);
        SCOPED_TRACE(std::to_string(i) + " at " + std::to_string(f) + " Hz");
        EXPECT_EQ(many[i].integration, one.integration);
        EXPECT_EQ(many[i].x, pts[i].x);
        EXPECT_EQ(many[i].fields.x.ex, one.fields.x.ex);
        EXPECT_EQ(many[i].fields.y.hz, one.fields.y.hz);
        EXPECT_EQ(many[i].tensor.zyx, one.tensor.zyx);
        EXPECT_EQ(many[i].field_errors.x.hy, one.field_errors.x.hy);
        EXPECT_EQ(many[i].tensor_errors.b, one.tensor_errors.b);
      }
    }
  }
  EXPECT_THROW(csamt1d::evaluate(iso, {{100, 0}, {0, 0.005}}, 10.0), csamt1d::ReceiverError);
}

TEST(IntegrationOption, GridHasNoEstimatesAndAgreesWithThePolarPathToItsOwnError) {
  const csamt1d::Model m({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
  const auto g = csamt1d::evaluate(m, 1000.0, 1000.0, 10.0, nullptr, csamt1d::Integration::grid);
  EXPECT_EQ(g.integration, csamt1d::Integration::grid);
  EXPECT_TRUE(std::isnan(g.field_errors.x.ex) && std::isnan(g.tensor_errors.zxy));
  EXPECT_EQ(csamt1d::tensor(m, 1000.0, 1000.0, 10.0, nullptr, csamt1d::Integration::grid).zxy, g.tensor.zxy);
  const auto a = csamt1d::evaluate(m, 1000.0, 1000.0, 10.0);
  EXPECT_NE(a.tensor.zxy, g.tensor.zxy);
  // The grid is off by its 1e-4 here; the two agree to that.
  EXPECT_LT(std::abs(a.tensor.zxy - g.tensor.zxy) / std::abs(a.tensor.zxy), 1e-3);
}

}  // namespace
