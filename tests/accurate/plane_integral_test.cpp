// The plane integration on kernels whose transforms are known in closed form:
// both frames, the branch-point window at any k0 (the window only splits the
// integral, so the sum must not depend on where it sits), and the error
// estimate against the true error.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "accurate/plane_integral.hpp"

namespace {

using csamt::accurate::cplx;
using csamt::accurate::EarthFacts;
using csamt::accurate::Spectrum;
namespace acc = csamt::accurate;

constexpr double kPi = 3.141592653589793;

// G(k) = 1/sqrt(kr^2 + a^2) has the transform g(rho) = exp(-a rho) / (2 pi rho).
// The test sampler puts G, i kx G and -kx ky G (transforms g, dg/dx, d2g/dxdy)
// into kernels of the matching parities (i kx is d/dx); the electric slots are zero (the
// static half-space part is then the only electric field, and its closed form
// is checked separately).  The magnetic slots that carry the source-sheet
// constant get it, so the integration sees exactly G.
struct Analytic {
  double a;
  Spectrum operator()(double kx, double ky) const {
    const double g = 1.0 / std::sqrt(kx * kx + ky * ky + a * a);
    Spectrum s{};
    s[acc::x_hx] = -kx * ky * g;             // odd, odd
    s[acc::x_hy] = g - 1.0;                  // even, even (+ the sheet's -1)
    s[acc::x_hz] = cplx(0.0, ky) * g;        // even, odd
    s[acc::y_hz] = cplx(0.0, kx) * g;        // odd, even
    return s;
  }
  // g, dg/dx, dg/dy, d2g/dxdy at (x, y).
  std::array<double, 4> exact(double x, double y) const {
    const double r = std::hypot(x, y);
    const double e = std::exp(-a * r);
    const double g = e / (2.0 * kPi * r);
    const double gr = -(a * r + 1.0) * e / (2.0 * kPi * r * r);                   // dg/drho
    const double grr = (a * a * r * r + 2.0 * a * r + 2.0) * e / (2.0 * kPi * r * r * r);  // d2g/drho2
    const double c = x / r, s = y / r;
    return {g, c * gr, s * gr, c * s * (grr - gr / r)};
  }
};

EarthFacts facts(double k0) {
  EarthFacts e;
  e.freq = 1.0;
  e.k0 = k0;
  e.alpha0 = cplx(0.0, -1.0);
  e.sigma_x = e.sigma_y = e.sigma_z = 1.0;
  return e;
}

struct Case {
  double x, y, a, k0;
  double tolerance;  // scaled error allowed
  double covered;    // part of the error the estimate must cover: 1, or 0.5 where
                     // the polar window is in use (its two rules share nodes near k0)
};

class AnalyticKernel : public ::testing::TestWithParam<Case> {};

TEST_P(AnalyticKernel, MatchesClosedFormInEitherFrameAndWindow) {
  const Case c = GetParam();
  const Analytic k{c.a};
  const acc::PlaneResult r = acc::integrate_plane(k, facts(c.k0), c.x, c.y);
  const auto ex = k.exact(c.x, c.y);
  const double scale = std::max({std::fabs(ex[0]), std::fabs(ex[1]), std::fabs(ex[2]), std::fabs(ex[3])});
  const cplx want[4] = {ex[0], ex[2], ex[1], ex[3]};
  const cplx got[4] = {r.fields[acc::x_hy], r.fields[acc::x_hz], r.fields[acc::y_hz], r.fields[acc::x_hx]};
  const double est[4] = {r.error[acc::x_hy], r.error[acc::x_hz], r.error[acc::y_hz], r.error[acc::x_hx]};
  for (int i = 0; i < 4; ++i) {
    const double err = std::abs(got[i] - want[i]) / scale;
    EXPECT_LT(err, c.tolerance) << "component " << i << " got " << got[i] << " want " << want[i];
    EXPECT_GE(est[i] / scale, c.covered * err) << "component " << i << ": the estimate must bound the error";
  }
}

INSTANTIATE_TEST_SUITE_P(
    FramesAndWindows, AnalyticKernel,
    ::testing::Values(Case{1000, 1000, 1e-3, 1e-12, 2e-6, 1.0},    // direct frame
                      Case{1000, 700, 1e-3, 1e-12, 2e-6, 1.0},     // direct, unequal offsets
                      Case{1000, 0, 1e-3, 1e-12, 4e-6, 1.0},       // on the axis: diagonal frame
                      Case{10, 1, 0.05, 1e-12, 4e-6, 1.0},         // 10:1 near the source
                      Case{1000, 1000, 1e-3, 2e-4, 2e-6, 1.0},     // k0 rho = 0.28: no window
                      Case{10, 1, 0.05, 2e-4, 4e-6, 0.5},          // window at k0 rho = 2e-3
                      Case{-3000, 8000, 1e-4, 2e-4, 3e-4, 0.5},    // window at k0 rho = 1.7, diagonal
                      Case{20000, 5000, 1e-5, 2e-4, 1e-3, 0.5}));  // window at k0 rho = 4.1

}  // namespace
