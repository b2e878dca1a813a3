// The two estimating integrations on isotropic earths: the polar path
// (angular harmonics of the full 2-D kernels of the propagation-matrix
// solution, order-n filters) and the Hankel path (TE/TM recursion, J0/J1
// filters) share the physics and, where k0 r > 1e-3, the branch point's
// window and panels, but neither the kernels nor the radial filters.  Each
// claims its estimate bounds its error, so they must agree within the sum of
// the two estimates, component by component, for the fields, the tensor and
// the tipper, on covers the reference fixture does not have (a 50 m resistive
// cover, a 20 m conductive one).  At 10 Hz and below both claim 1e-6 of the
// largest field of a dipole, and there they must agree to 1e-6.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace {

using csamt1d::Integration;

struct Case {
  const char* name;
  std::vector<csamt1d::Layer> layers;
  double f, x, y;
};

TEST(IntegrationAgreement, PolarAndHankelAgreeWithinTheirEstimatesOnIsotropicEarths) {
  const std::vector<csamt1d::Layer> three = {{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}};
  const std::vector<csamt1d::Layer> resistive = {{1e-4, 1, 50}, {1.0, 1, 0}};
  const std::vector<csamt1d::Layer> conductive = {{0.1, 1, 20}, {1e-5, 1, 0}};
  const Case cases[] = {
      {"three layers", three, 1e4, 30, 10},          {"three layers", three, 1e3, 10, 1},
      {"three layers", three, 10, -700, 2500},       {"three layers", three, 0.01, 8000, 1000},
      {"resistive cover", resistive, 10, 30, 10},       {"resistive cover", resistive, 0.01, 1000, 1000},
      {"resistive cover", resistive, 1e-4, 0.8, 0.6}, {"conductive cover", conductive, 1e3, 30, 10},
      {"conductive cover", conductive, 0.01, 0, 5000}, {"half-space", {{0.01, 1, 0}}, 1e-4, 4000, 3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " at (" + std::to_string(c.x) + ", " + std::to_string(c.y) + ") m, " +
                 std::to_string(c.f) + " Hz");
    const csamt1d::Model m(c.layers);
    const auto a = csamt1d::evaluate(m, c.x, c.y, c.f, nullptr, Integration::polar);
    ASSERT_EQ(a.integration, Integration::polar);
    const auto h = csamt1d::evaluate(m, c.x, c.y, c.f, nullptr, Integration::hankel);
    ASSERT_EQ(h.integration, Integration::hankel);
    const auto fa = a.fields, fh = h.fields;
    const auto ea = a.field_errors, eh = h.field_errors;
    const csamt1d::cplx va[] = {fa.x.ex, fa.x.ey, fa.x.hx, fa.x.hy, fa.x.hz,
                                fa.y.ex, fa.y.ey, fa.y.hx, fa.y.hy, fa.y.hz};
    const csamt1d::cplx vh[] = {fh.x.ex, fh.x.ey, fh.x.hx, fh.x.hy, fh.x.hz,
                                fh.y.ex, fh.y.ey, fh.y.hx, fh.y.hy, fh.y.hz};
    const double sa[] = {ea.x.ex, ea.x.ey, ea.x.hx, ea.x.hy, ea.x.hz, ea.y.ex, ea.y.ey, ea.y.hx, ea.y.hy, ea.y.hz};
    const double sh[] = {eh.x.ex, eh.x.ey, eh.x.hx, eh.x.hy, eh.x.hz, eh.y.ex, eh.y.ey, eh.y.hx, eh.y.hy, eh.y.hz};
    for (int i = 0; i < 10; ++i) EXPECT_LE(std::abs(va[i] - vh[i]), sa[i] + sh[i]) << "field " << i;
    if (c.f <= 10.0) {
      for (int d = 0; d < 2; ++d) {
        const int o = 5 * d;
        const double se = std::max(std::abs(vh[o]), std::abs(vh[o + 1]));
        const double sm = std::max({std::abs(vh[o + 2]), std::abs(vh[o + 3]), std::abs(vh[o + 4])});
        for (int k = 0; k < 5; ++k)
          EXPECT_LE(std::abs(va[o + k] - vh[o + k]) / (k < 2 ? se : sm), 1e-6) << "scaled, field " << o + k;
      }
    }
    const auto& ta = a.tensor;
    const auto& th = h.tensor;
    const csamt1d::cplx za[] = {ta.zxx, ta.zxy, ta.zyx, ta.zyy, ta.a, ta.b};
    const csamt1d::cplx zh[] = {th.zxx, th.zxy, th.zyx, th.zyy, th.a, th.b};
    const auto& qa = a.tensor_errors;
    const auto& qh = h.tensor_errors;
    const double za_e[] = {qa.zxx, qa.zxy, qa.zyx, qa.zyy, qa.a, qa.b};
    const double zh_e[] = {qh.zxx, qh.zxy, qh.zyx, qh.zyy, qh.a, qh.b};
    for (int i = 0; i < 6; ++i) EXPECT_LE(std::abs(za[i] - zh[i]), za_e[i] + zh_e[i]) << "tensor " << i;
  }
}

}  // namespace
