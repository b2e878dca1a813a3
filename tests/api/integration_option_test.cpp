// The integration option of the library API: the default picks the Hankel
// path on isotropic earths and the accurate integration otherwise; both return
// error estimates of the fields and the tensor that cover their error against
// the independent isotropic reference; the grid gives csamt1d's numbers and no
// estimates.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <utility>
#include <vector>
#include <string>

#include "csamt1d/csamt1d.hpp"
#include "isotropic_reference.hpp"

namespace {

using csamt1d::cplx;


// Zxx .. Zyy, A, B from the ten fields.
std::array<cplx, 6> tensor_of(const std::array<cplx, 10>& f) {
  csamt1d::Fields fl{{f[0], f[1], f[2], f[3], f[4]}, {f[5], f[6], f[7], f[8], f[9]}};
  const csamt1d::Tensor t = csamt1d::impedance_tensor(fl);
  return {t.zxx, t.zxy, t.zyx, t.zyy, t.a, t.b};
}

TEST(IntegrationOption, EstimatesCoverTheErrorOfEveryEstimatingIntegration) {
  const csamt1d::Model m({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  using I = csamt1d::Integration;
  // (requested, used): the default takes the Hankel path on this isotropic earth.
  const std::pair<I, I> runs[] = {{I::automatic, I::hankel}, {I::hankel, I::hankel}, {I::accurate, I::accurate}};
  for (const auto& [requested, used] : runs) {
    for (const auto& c : {std::array<double, 3>{1000, 1000, 0.1}, {10, 1, 1000}, {8000, 300, 0.1}}) {
      SCOPED_TRACE(std::string(csamt1d::integration_name(requested)) + " at (" + std::to_string(c[0]) + ", " +
                   std::to_string(c[1]) + ") m, " + std::to_string(c[2]) + " Hz");
      std::array<cplx, 10> ref{};
      ASSERT_TRUE(csamt1d_test::three_layer_reference(c[0], c[1], c[2], ref));
      const csamt1d::Response r = csamt1d::evaluate(m, c[0], c[1], c[2], nullptr, requested);
      EXPECT_EQ(r.integration, used);
      const cplx got[10] = {r.fields.x.ex, r.fields.x.ey, r.fields.x.hx, r.fields.x.hy, r.fields.x.hz,
                            r.fields.y.ex, r.fields.y.ey, r.fields.y.hx, r.fields.y.hy, r.fields.y.hz};
      const double est[10] = {r.field_errors.x.ex, r.field_errors.x.ey, r.field_errors.x.hx, r.field_errors.x.hy,
                              r.field_errors.x.hz, r.field_errors.y.ex, r.field_errors.y.ey, r.field_errors.y.hx,
                              r.field_errors.y.hy, r.field_errors.y.hz};
      for (int i = 0; i < 10; ++i) EXPECT_LE(std::abs(got[i] - ref[static_cast<std::size_t>(i)]), est[i]) << i;
      const auto zt = tensor_of(ref);
      const cplx z[6] = {r.tensor.zxx, r.tensor.zxy, r.tensor.zyx, r.tensor.zyy, r.tensor.a, r.tensor.b};
      const double ze[6] = {r.tensor_errors.zxx, r.tensor_errors.zxy, r.tensor_errors.zyx,
                            r.tensor_errors.zyy, r.tensor_errors.a,   r.tensor_errors.b};
      for (int i = 0; i < 6; ++i) EXPECT_LE(std::abs(z[i] - zt[static_cast<std::size_t>(i)]), ze[i]) << i;
      // fields() and tensor() take the same integration.
      EXPECT_EQ(csamt1d::fields(m, c[0], c[1], c[2], nullptr, requested).x.ex, r.fields.x.ex);
      EXPECT_EQ(csamt1d::tensor(m, c[0], c[1], c[2], nullptr, requested).zxy, r.tensor.zxy);
    }
  }
}

TEST(IntegrationOption, AutomaticChoiceFollowsTheModelAndAnExplicitHankelIsRefusedWhereItCannotGo) {
  using I = csamt1d::Integration;
  const csamt1d::Model iso({{0.01, 1.0, 500.0}, {0.002, 1.0, 0.0}});
  const csamt1d::Model aniso({{0.01, 1.0, 500.0}, {0.002, 1.5, 0.0}});  // anisotropic basement only
  const csamt1d::Model strongly_aniso({{0.01, 1.0, 500.0}, {0.002, 4.0, 0.0}});
  const csamt1d::Model beyond_aniso({{0.01, 1.0, 500.0}, {0.002, 4.5, 0.0}});
  const csamt1d::Model too_conductive({{2e6, 1.0, 500.0}, {0.002, 1.0, 0.0}});
  EXPECT_EQ(csamt1d::evaluate(iso, 500.0, 20.0, 10.0).integration, I::hankel);
  EXPECT_EQ(csamt1d::evaluate(aniso, 500.0, 20.0, 10.0).integration, I::polar);
  EXPECT_EQ(csamt1d::resolve_integration(strongly_aniso, 500.0, 20.0, 10.0, I::automatic), I::polar);
  EXPECT_EQ(csamt1d::resolve_integration(beyond_aniso, 500.0, 20.0, 10.0, I::automatic), I::accurate);
  EXPECT_EQ(csamt1d::resolve_integration(too_conductive, 500.0, 20.0, 10.0, I::automatic), I::accurate);
  // Beyond the Hankel path's 1000 km the default falls back to accurate.
  EXPECT_EQ(csamt1d::resolve_integration(iso, 2e6, 0.0, 10.0, I::automatic), I::accurate);
  EXPECT_EQ(csamt1d::resolve_integration(iso, 500.0, 20.0, 10.0, I::grid), I::grid);
  EXPECT_THROW(csamt1d::evaluate(aniso, 500.0, 20.0, 10.0, nullptr, I::hankel), csamt1d::IntegrationError);
  EXPECT_THROW(csamt1d::fields(too_conductive, 500.0, 20.0, 10.0, nullptr, I::hankel), csamt1d::IntegrationError);
}

TEST(IntegrationOption, ManyReceiversAtOneFrequencyAreThoseOfOneAtATimeBitForBit) {
  // Isotropic (shared kernel samples) and anisotropic (one at a time inside),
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

TEST(IntegrationOption, GridHasNoEstimatesAndDiffersFromAccurate) {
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
