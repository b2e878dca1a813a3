// The filter-sum integrations with analytic kernels in place of the layered
// earth: normalisation, sign factors of the odd parts, and the choice of frame.
#include <gtest/gtest.h>

#include <cmath>

#include "synthesis/fields.hpp"
#include "synthesis/grid_sums.hpp"
#include "synthesis/helpers.hpp"
#include "csamt1d/constants.hpp"

namespace {

using csamt::cplx;
using csamt::Fields;
using csamt::GridFrame;
using csamt::Kernels;


// Gaussian test kernels: the even-even G = exp(-(kx^2 + ky^2)) in every even-even
// slot, kx ky G in every odd-odd slot, i ky G (even-odd) in x_khz and i kx G
// (odd-even) in y_khz.  Their plane transforms, with the 1/(4 pi^2) of the
// inverse transform, are
//   G        -> exp(-rho^2/4) / (4 pi)
//   kx ky G  -> -(x y / (16 pi)) exp(-rho^2/4)
//   i ky G   -> -(y / (8 pi)) exp(-rho^2/4)    (i ky is d/dy of the transform)
//   i kx G   -> -(x / (8 pi)) exp(-rho^2/4)
void gaussians(double kx, double ky, Kernels& k) {
  const double g = std::exp(-(kx * kx + ky * ky));
  const cplx even(g, 0.0);
  const cplx odd(kx * ky * g, 0.0);
  k.x_kex = k.x_khy = k.y_key = k.y_khx = even;
  k.x_key = k.x_khx = k.y_kex = k.y_khy = odd;
  k.x_khz = cplx(0.0, ky * g);
  k.y_khz = cplx(0.0, kx * g);
}

struct Exact {
  double even, odd, hz_x, hz_y;
};

Exact exact(double x, double y) {
  const double e = std::exp(-(x * x + y * y) / 4.0);
  return {e / (4.0 * csamt1d::pi), -(x * y / (16.0 * csamt1d::pi)) * e, -(y / (8.0 * csamt1d::pi)) * e, -(x / (8.0 * csamt1d::pi)) * e};
}

Fields direct(double x, double y) {
  return csamt::grid::direct_sums(x, y, [](const csamt::WavenumberPair& b) {
    Kernels k;
    gaussians(b.kx, b.ky, k);
    return k;
  });
}

struct TurnedGaussians {
  Kernels operator()(double pkx, double pky) const {
    Kernels k;
    gaussians(csamt::cos45 * (pkx - pky), csamt::cos45 * (pkx + pky), k);
    return k;
  }
};

Fields turned(double x, double y) {
  return csamt::grid::turned_sums(x, y, csamt::grid::FourSamples<TurnedGaussians>{});
}

void expect_transforms(const Fields& f, double x, double y, double tol, const char* what) {
  const Exact e = exact(x, y);
  const double scale = e.even;  // the largest of the four transforms near the origin
  SCOPED_TRACE(::testing::Message() << what << " at (" << x << ", " << y << ")");
  for (cplx v : {f.x.ex, f.x.hy, f.y.ey, f.y.hx}) {
    EXPECT_NEAR(v.real(), e.even, tol * scale);
    EXPECT_NEAR(v.imag(), 0.0, tol * scale);
  }
  for (cplx v : {f.x.ey, f.x.hx, f.y.ex, f.y.hy}) {
    EXPECT_NEAR(v.real(), e.odd, tol * scale);
    EXPECT_NEAR(v.imag(), 0.0, tol * scale);
  }
  EXPECT_NEAR(f.x.hz.real(), e.hz_x, tol * scale);
  EXPECT_NEAR(f.x.hz.imag(), 0.0, tol * scale);
  EXPECT_NEAR(f.y.hz.real(), e.hz_y, tol * scale);
  EXPECT_NEAR(f.y.hz.imag(), 0.0, tol * scale);
}

TEST(IntegrationScaling, DirectGaussianAtUnitOffsets) {
  const Fields f = direct(1.0, 1.0);
  EXPECT_NEAR(f.x.ex.real(), 0.0482663, 0.5e-7);
  EXPECT_NEAR(f.x.ex.real() / exact(1.0, 1.0).even - 1.0, 0.0, 5e-6);
  EXPECT_NEAR(f.x.ey.real() / exact(1.0, 1.0).odd - 1.0, 0.0, 5e-6);
}

// Every quadrant and unequal offsets: the sign factors of the odd parts.
TEST(IntegrationScaling, DirectSignsAndOffsets) {
  const double pts[][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}, {2, 0.5}, {-0.5, 1.5}, {0.3, -2.0}};
  for (const auto& p : pts) expect_transforms(direct(p[0], p[1]), p[0], p[1], 2e-5, "direct");
}

// The turned frame on the axes, near them and where both frames apply.
TEST(IntegrationScaling, TurnedSignsAndOffsets) {
  const double pts[][2] = {{1.3, 0}, {0, 1.3}, {-1.3, 0}, {0, -1.3}, {1, 0.2},
                           {-2, 0.1}, {0.5, -1.5}, {1, 1e-4}};
  for (const auto& p : pts) expect_transforms(turned(p[0], p[1]), p[0], p[1], 2e-5, "turned");
}

// Forming the (-,-) and (-,+) samples from the parities of the kernels gives the
// same sums, bit for bit, when the sampler is exact under (kx, ky) -> (-kx, -ky).
TEST(IntegrationScaling, ParityPairsMatchFourSamplesBitForBit) {
  for (const auto& p : {std::array<double, 2>{1.3, 0.0}, std::array<double, 2>{1.0, 0.2}}) {
    const Fields four = csamt::grid::turned_sums(p[0], p[1], csamt::grid::FourSamples<TurnedGaussians>{});
    const Fields two = csamt::grid::turned_sums(p[0], p[1], csamt::grid::ParitySamples<TurnedGaussians>{});
    const auto a = synthesis_test::components(four);
    const auto b = synthesis_test::components(two);
    for (std::size_t n = 0; n < a.size(); ++n) {
      EXPECT_EQ(a[n].real(), b[n].real()) << synthesis_test::component_names[n];
      EXPECT_EQ(a[n].imag(), b[n].imag()) << synthesis_test::component_names[n];
    }
  }
}

TEST(FrameChoice, Table) {
  struct Case {
    double x, y;
    GridFrame how;
  };
  const Case cases[] = {
      {1000, 1000, GridFrame::direct},  {10, 1, GridFrame::direct},
      {10, 0.999, GridFrame::turned},  {0.999, 10, GridFrame::turned},
      {5, -0.5, GridFrame::direct},     {5, -0.4999, GridFrame::turned},
      {0.02, 0.001, GridFrame::turned}, {5, 0, GridFrame::turned},
      {0, -5, GridFrame::turned},      {0.0009, 0.5, GridFrame::turned},
      {-3, 0.2, GridFrame::turned},    {-3, 3, GridFrame::direct},
      {0.001, 0.001, GridFrame::direct}, {0.001, 0.0099, GridFrame::direct},
  };
  for (const Case& c : cases)
    EXPECT_EQ(csamt::choose_frame(c.x, c.y), c.how) << "(" << c.x << ", " << c.y << ")";
}

}  // namespace
