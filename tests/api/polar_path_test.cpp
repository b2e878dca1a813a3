// The polar integration through the library API: the automatic choice takes
// it on every anisotropic earth; the API's numbers are csamt::polar::fields'
// own at polar::options_for, one receiver or many; and its estimates, carried
// to every field, Z and the tipper, bound the error against an independent
// isotropic solution, against the stretched isotropic earth at zero frequency
// (anisotropic layers of one common lamda) and against a refined polar run.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "isotropic_reference.hpp"
#include "earth/earth.hpp"
#include "transform/order_filters.hpp"
#include "polar/polar.hpp"

namespace {

using csamt1d::cplx;
using I = csamt1d::Integration;

// The example's structure: 100 ohm m over 500 m, 10 ohm m over 300 m,
// 500 ohm m; anisotropy of the top and middle layers as given.
csamt1d::Model three_layers(double top_lamda, double middle_lamda) {
  return csamt1d::Model({{0.01, top_lamda, 500.0}, {0.1, middle_lamda, 300.0}, {0.002, 1.0, 0.0}});
}

const std::vector<csamt1d::Layer>& records(const csamt1d::Model& m) { return m.layers(); }

std::array<cplx, 10> ten(const csamt1d::Fields& f) {
  return {f.x.ex, f.x.ey, f.x.hx, f.x.hy, f.x.hz, f.y.ex, f.y.ey, f.y.hx, f.y.hy, f.y.hz};
}
std::array<double, 10> ten(const csamt1d::FieldErrors& e) {
  return {e.x.ex, e.x.ey, e.x.hx, e.x.hy, e.x.hz, e.y.ex, e.y.ey, e.y.hx, e.y.hy, e.y.hz};
}
std::array<cplx, 6> six(const csamt1d::Tensor& t) { return {t.zxx, t.zxy, t.zyx, t.zyy, t.a, t.b}; }
std::array<double, 6> six(const csamt1d::TensorErrors& t) { return {t.zxx, t.zxy, t.zyx, t.zyy, t.a, t.b}; }

// Every field and tensor element of r within its estimate of `truth`.
void expect_bounded(const csamt1d::Response& r, const std::array<cplx, 10>& truth) {
  const auto got = ten(r.fields);
  const auto est = ten(r.field_errors);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_LE(std::abs(got[i] - truth[i]), est[i]) << "field " << i;
  const csamt1d::Fields tf{{truth[0], truth[1], truth[2], truth[3], truth[4]},
                           {truth[5], truth[6], truth[7], truth[8], truth[9]}};
  const auto zt = six(csamt1d::impedance_tensor(tf));
  const auto z = six(r.tensor);
  const auto ze = six(r.tensor_errors);
  for (std::size_t i = 0; i < 6; ++i) EXPECT_LE(std::abs(z[i] - zt[i]), ze[i]) << "tensor " << i;
}

TEST(PolarPath, AutomaticChoiceByAnisotropy) {
  struct Case {
    const char* what;
    double top, middle, x, y, f;
    I used;
  };
  const double third = 1.0 / 3.0;
  const Case cases[] = {
      {"example, far, 1 kHz", 1.0, 1.5, 5000, 0, 1000, I::polar},
      {"example, 100 m, 10 kHz", 1.0, 1.5, 100, 50, 1e4, I::polar},
      {"example, 30 m, 10 kHz (k0 rho 6.6e-3)", 1.0, 1.5, 30, 10, 1e4, I::polar},
      {"example, 20 km, 1 Hz", 1.0, 1.5, 0, 20000, 1.0, I::polar},
      {"example, 1 m, 0.1 mHz", 1.0, 1.5, 1, 0, 1e-4, I::polar},
      {"middle layer at 3", 1.0, 3.0, 5000, 0, 1000, I::polar},
      {"middle layer at 1/3", 1.0, third, 5000, 0, 1000, I::polar},
      {"middle layer at 3.5", 1.0, 3.5, 5000, 0, 1000, I::polar},
      {"middle layer at 4", 1.0, 4.0, 5000, 0, 1000, I::polar},
      {"middle layer at 0.25", 1.0, 0.25, 5000, 0, 1000, I::polar},
      {"middle layer at 4.5", 1.0, 4.5, 5000, 0, 1000, I::polar},
      {"middle layer at 0.2", 1.0, 0.2, 5000, 0, 1000, I::polar},
      {"middle layer at 10", 1.0, 10.0, 5000, 0, 1000, I::polar},
      {"top layer at 0.5", 0.5, 1.0, 5000, 0, 1000, I::polar},
      {"top layer at 1/3", third, 1.0, 300, 300, 1.0, I::polar},
      {"top layer at 0.25", 0.25, 1.0, 5000, 0, 1000, I::polar},
      {"top layer at 1.25", 1.25, 1.0, 5000, 0, 1000, I::polar},
      {"top layer at 4", 4.0, 1.0, 300, 300, 1.0, I::polar},
      {"top layer at 4.5", 4.5, 1.0, 300, 300, 1.0, I::polar},
      {"top layer at 0.2", 0.2, 1.0, 300, 300, 1.0, I::polar},
      {"top layer at 6", 6.0, 1.0, 0, 1500, 1.0, I::polar},
      {"top layer at 1/10", 0.1, 1.0, 3000, 0, 1.0, I::polar},
      {"isotropic", 1.0, 1.0, 5000, 0, 1000, I::hankel},
      {"beyond 1000 km (refused by the evaluation)", 1.0, 1.5, 2e6, 0, 1000, I::polar},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const csamt1d::Model m = three_layers(c.top, c.middle);
    EXPECT_EQ(csamt1d::resolve_integration(m, c.x, c.y, c.f, I::automatic), c.used);
  }
  // The evaluation says what it used; an explicit polar is taken anywhere it
  // can go, isotropic earths and near receivers included, and refused beyond
  // 1000 km.
  EXPECT_EQ(csamt1d::evaluate(three_layers(1.0, 1.5), 5000, 0, 1000).integration, I::polar);
  EXPECT_EQ(csamt1d::evaluate(three_layers(1.0, 1.0), 30, 10, 10, nullptr, I::polar).integration, I::polar);
  EXPECT_THROW(csamt1d::evaluate(three_layers(1.0, 1.5), 2e6, 0, 10, nullptr, I::polar), csamt1d::IntegrationError);
  EXPECT_STREQ(csamt1d::integration_name(I::polar), "polar");
}

TEST(PolarPath, ApiNumbersAreThoseOfThePolarIntegrationBitForBit) {
  const csamt1d::Model m = three_layers(1.0, 1.5);
  const double f = 3000.0;
  const std::vector<csamt1d::Point> pts = {{5000, 0}, {-300, 400}, {30, 10}, {0, -12000}, {6928, 4000}};
  std::vector<csamt::polar::Receiver> rcv;
  for (const auto& p : pts) rcv.push_back({p.x, p.y});
  const csamt::Earth earth(records(m), f);
  const auto direct = csamt::polar::fields(earth, rcv, csamt::polar::options_for(earth));
  const auto many = csamt1d::evaluate(m, pts, f, nullptr, I::polar);
  for (std::size_t i = 0; i < pts.size(); ++i) {
    SCOPED_TRACE("receiver " + std::to_string(i));
    const auto one = csamt1d::evaluate(m, pts[i].x, pts[i].y, f, nullptr, I::polar);
    const auto want = ten(direct[i].fields);
    for (const csamt1d::Response* r : {&one, &many[i]}) {
      EXPECT_EQ(r->integration, I::polar);
      const auto got = ten(r->fields);
      for (std::size_t k = 0; k < 10; ++k) EXPECT_EQ(got[k], want[k]) << k;
      // The scaled estimates become bounds of every component of the dipole.
      const auto est = ten(r->field_errors);
      const double se = std::max(std::abs(want[0]), std::abs(want[1]));
      const double sh = std::max({std::abs(want[7]), std::abs(want[8]), std::abs(want[9])});
      EXPECT_EQ(est[0], direct[i].error_e * se);
      EXPECT_EQ(est[1], direct[i].error_e * se);
      EXPECT_EQ(est[9], direct[i].error_h * sh);
      EXPECT_EQ(r->tensor_errors.zxy, one.tensor_errors.zxy);
      EXPECT_EQ(r->tensor.zyx, one.tensor.zyx);
    }
  }
}


TEST(PolarPath, EstimatesBoundTheErrorOfFieldsZAndTipper) {
  // Isotropic: against the independent solution, at k0 rho 0.03 .. 0.5 and
  // near the source.
  for (const auto& c : {std::array<double, 3>{1000, 1000, 1000}, {8000, 300, 3000}, {5000, 0, 10000}, {30, 10, 10}}) {
    SCOPED_TRACE("isotropic at (" + std::to_string(c[0]) + ", " + std::to_string(c[1]) + ") m, " +
                 std::to_string(c[2]) + " Hz");
    std::array<cplx, 10> ref{};
    ASSERT_TRUE(csamt1d_test::three_layer_reference(c[0], c[1], c[2], ref));
    expect_bounded(csamt1d::evaluate(three_layers(1.0, 1.0), c[0], c[1], c[2], nullptr, I::polar), ref);
  }
  // Far and high (k0 rho 1.3 and 4.3 at 20 km, 3 and 10 kHz), where the
  // branch point's inner part carries the error: within the 1e-5 target of
  // the independent solution, with an estimate that bounds it and is no more
  // than ten times the target (two separate Gauss-Legendre inner rules erred
  // by 3.1e-5 at 3 kHz and estimated 6e-3).
  for (const double f : {3000.0, 10000.0}) {
    SCOPED_TRACE("isotropic at (20000, 5000) m, " + std::to_string(f) + " Hz");
    std::array<cplx, 10> ref{};
    ASSERT_TRUE(csamt1d_test::three_layer_reference(20000, 5000, f, ref));
    const csamt1d::Response r = csamt1d::evaluate(three_layers(1.0, 1.0), 20000, 5000, f, nullptr, I::polar);
    expect_bounded(r, ref);
    const auto v = ten(r.fields);
    const auto e = ten(r.field_errors);
    for (std::size_t d = 0; d < 10; d += 5) {
      const double se = std::max(std::abs(ref[d]), std::abs(ref[d + 1]));
      const double sh = std::max({std::abs(ref[d + 2]), std::abs(ref[d + 3]), std::abs(ref[d + 4])});
      for (std::size_t i = d; i < d + 5; ++i) {
        const double s = i < d + 2 ? se : sh;
        EXPECT_LE(std::abs(v[i] - ref[i]), 1e-5 * s) << "field " << i;
        EXPECT_LE(e[i], 1e-4 * s) << "field " << i;
      }
    }
  }
  // Anisotropic, where automatic takes the polar path: against twice the
  // directions and orders 64 (the angular rule's self-convergence).
  struct Case {
    double top, middle, x, y, f;
  };
  for (const Case& c : {Case{1.0, 1.5, 5000, 0, 1000}, Case{1.0, 2.0, 6928, 4000, 3000},
                        Case{0.5, 1.0, 300, 300, 10000}, Case{1.0, 0.5, 0, 20000, 100},
                        Case{1.0, 3.0, 6928, 4000, 1000}, Case{1.0 / 3.0, 1.0, 0, 1414.2, 1.0},
                        Case{0.5, 3.0, 30, 10, 10}, Case{1.0, 1.0 / 3.0, 0, 20000, 1.0},
                        Case{1.0, 4.0, 6928, 4000, 1000}, Case{1.0, 0.25, 3000, 1000, 100}}) {
    SCOPED_TRACE("lamda " + std::to_string(c.top) + " / " + std::to_string(c.middle) + " at (" +
                 std::to_string(c.x) + ", " + std::to_string(c.y) + ") m, " + std::to_string(c.f) + " Hz");
    const csamt1d::Model m = three_layers(c.top, c.middle);
    const csamt1d::Response r = csamt1d::evaluate(m, c.x, c.y, c.f);
    ASSERT_EQ(r.integration, I::polar);
    const csamt::Earth earth(records(m), c.f);
    const auto fine = csamt::polar::fields(earth, {{c.x, c.y}}, {64, 112});
    expect_bounded(r, ten(fine[0].fields));
    // Within the targets: E and H of each dipole within 1e-6 (1e-5 above
    // 1 kHz) of that dipole's largest |E|, |H|, and the estimate (at least
    // its floor of 1e-6) within twice that.
    const auto f = ten(r.fields);
    const auto t = ten(fine[0].fields);
    const auto e = ten(r.field_errors);
    const double target = c.f > 1000 ? 1e-5 : 1e-6;
    for (std::size_t d = 0; d < 10; d += 5) {
      const double se = std::max(std::abs(t[d]), std::abs(t[d + 1]));
      const double sh = std::max({std::abs(t[d + 2]), std::abs(t[d + 3]), std::abs(t[d + 4])});
      for (std::size_t i = d; i < d + 5; ++i) {
        const double s = i < d + 2 ? se : sh;
        EXPECT_LE(std::abs(f[i] - t[i]), target * s) << "field " << i;
        EXPECT_LE(e[i], 2.0 * target * s) << "field " << i;
      }
    }
  }
}

// A strongly anisotropic cover (lamda 4: sigma_y a sixteenth of sigma_x over
// 500 m), 1 kHz: within its estimate of a refined run at the usual CSAMT
// offset and near the source.
TEST(PolarPath, StronglyAnisotropicCoverAgainstARefinedRun) {
  const csamt1d::Model m = three_layers(4.0, 1.0);
  const double f = 1000.0;
  const csamt::Earth earth(records(m), f);
  for (const auto& p : {std::array<double, 2>{6928, 4000}, {30, 10}}) {
    SCOPED_TRACE("at (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ") m");
    const csamt1d::Response r = csamt1d::evaluate(m, p[0], p[1], f);
    ASSERT_EQ(r.integration, I::polar);
    const auto fine = csamt::polar::fields(earth, {{p[0], p[1]}}, {64, 112});
    expect_bounded(r, ten(fine[0].fields));
  }
}

// At zero frequency an earth whose layers all share one lamda (sigma_x =
// sigma_z = s_i, sigma_y = s_i / lamda^2) is the isotropic earth of the s_i
// stretched in y: with y' = lamda y the potential equation of every layer
// becomes isotropic, and a point current's potential is lamda V_iso(x, lamda y).
// So the electric fields of the x-dipole are (lamda Ex, lamda^2 Ey) and of the
// y-dipole (lamda^2 Ex, lamda^3 Ey) of the isotropic earth at (x, lamda y),
// which the Hankel path (independent of the polar one below the branch
// point, and checked against the independent reference) gives at 1e-6 Hz.
// The polar path at 1e-8 Hz, where induction moves E by less than 1e-8 at
// these distances, must agree within its estimate and within 1e-6 of the
// dipole's largest |E|: the galvanic part of strongly anisotropic layers,
// covers included, which is where Cartesian wavenumber rules go wrong by
// whole percent.
TEST(PolarPath, CommonAnisotropyAtZeroFrequencyIsTheStretchedIsotropicEarth) {
  for (const double lamda : {0.1, 0.25, 4.0, 6.0, 10.0}) {
    const csamt1d::Model aniso({{0.01, lamda, 300.0}, {0.1, lamda, 200.0}, {0.002, lamda, 0.0}});
    const csamt1d::Model iso({{0.01, 1.0, 300.0}, {0.1, 1.0, 200.0}, {0.002, 1.0, 0.0}});
    for (const auto& p : {std::array<double, 2>{10, 3}, {100, 0}, {0, 300}, {200, 150}, {-50, 120}, {700, 500}}) {
      SCOPED_TRACE("lamda " + std::to_string(lamda) + " at (" + std::to_string(p[0]) + ", " +
                   std::to_string(p[1]) + ") m");
      const csamt1d::Response r = csamt1d::evaluate(aniso, p[0], p[1], 1e-8);
      ASSERT_EQ(r.integration, I::polar);
      const csamt1d::Response h = csamt1d::evaluate(iso, p[0], lamda * p[1], 1e-6, nullptr, I::hankel);
      const cplx want[4] = {lamda * h.fields.x.ex, lamda * lamda * h.fields.x.ey, lamda * lamda * h.fields.y.ex,
                            lamda * lamda * lamda * h.fields.y.ey};
      const cplx got[4] = {r.fields.x.ex, r.fields.x.ey, r.fields.y.ex, r.fields.y.ey};
      const double est[4] = {r.field_errors.x.ex, r.field_errors.x.ey, r.field_errors.y.ex, r.field_errors.y.ey};
      const double sx = std::max(std::abs(want[0]), std::abs(want[1]));
      const double sy = std::max(std::abs(want[2]), std::abs(want[3]));
      for (int i = 0; i < 4; ++i) {
        EXPECT_LE(std::abs(got[i] - want[i]), est[i]) << "component " << i;
        EXPECT_LE(std::abs(got[i] - want[i]), 1e-6 * (i < 2 ? sx : sy)) << "component " << i;
      }
    }
  }
}

}  // namespace
