// The integration option of the library API: the accurate integration is the
// default and returns error estimates that cover its error against the
// independent isotropic reference; the grid gives csamt1d's numbers and no
// estimates.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "csamt1d/csamt1d.hpp"

namespace {

using csamt1d::cplx;

// The reference fields of tests/accurate/fixtures/isotropic_reference.txt for
// the three-layer model at one receiver and frequency.
bool reference(double x, double y, double f, std::array<cplx, 10>& out) {
  std::ifstream in(CSAMT_SOURCE_DIR "/tests/accurate/fixtures/isotropic_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    double rx, ry, rf;
    ls >> name >> rx >> ry >> rf;
    if (name != "three_layer" || rx != x || ry != y || rf != f) continue;
    for (auto& v : out) {
      double re, im;
      ls >> re >> im;
      v = {re, im};
    }
    return true;
  }
  return false;
}

// Zxx .. Zyy, A, B from the ten fields.
std::array<cplx, 6> tensor_of(const std::array<cplx, 10>& f) {
  csamt1d::Fields fl{{f[0], f[1], f[2], f[3], f[4]}, {f[5], f[6], f[7], f[8], f[9]}};
  const csamt1d::Tensor t = csamt1d::impedance_tensor(fl);
  return {t.zxx, t.zxy, t.zyx, t.zyy, t.a, t.b};
}

TEST(IntegrationOption, AccurateByDefaultWithEstimatesThatCoverTheError) {
  const csamt1d::Model m({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  for (const auto& c : {std::array<double, 3>{1000, 1000, 0.1}, {10, 1, 1000}, {8000, 300, 0.1}}) {
    std::array<cplx, 10> ref{};
    ASSERT_TRUE(reference(c[0], c[1], c[2], ref)) << c[0] << "," << c[1] << " " << c[2];
    const csamt1d::Response r = csamt1d::evaluate(m, c[0], c[1], c[2]);
    EXPECT_EQ(r.integration, csamt1d::Integration::accurate);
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
    // fields() and tensor() take the same integration by default.
    EXPECT_EQ(csamt1d::fields(m, c[0], c[1], c[2]).x.ex, r.fields.x.ex);
    EXPECT_EQ(csamt1d::tensor(m, c[0], c[1], c[2]).zxy, r.tensor.zxy);
  }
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
