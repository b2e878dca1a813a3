// The static model of the cover and its images: the spatial image sum (with
// its count rule and Euler closure) against a direct quadrature of the
// spectral kernel's Hankel transform, the kernel's closed forms, and the
// reflection taken from the two top layers.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "transform/gauss_legendre.hpp"
#include "transform/static_part.hpp"

namespace {

namespace tf = csamt::transform;
constexpr double pi = 3.14159265358979323846;

// The surface potential of an isotropic cover at distance rho by its images
// (static_image_sum of V_h), times 2 pi sigma.
double image_potential(const tf::StaticCover& c, double rho) {
  return tf::static_image_sum<1>(c, rho, [rho](double z) { return std::array<double, 1>{1.0 / std::hypot(rho, z)}; })[0];
}

// The same as the Hankel transform of V^, 2 pi sigma int V^ k J0(k rho) dk / (2 pi)
// = int sigma k V^ J0 dk: the first image's 1/rho in closed form, the rest,
// sigma k (V^ - 1/(sigma k)) = -(1 - r) E / (1 - r E), E = exp(-d k), by
// 24-point Gauss-Legendre panels of at most a quarter period of J0 and 0.25/d, up to
// k d = 45 (the integrand falls as E for every r in [-1, 0]).
double quadrature_potential(const tf::StaticCover& c, double rho) {
  const tf::GaussRule g = tf::gauss_legendre(24);
  const double k_end = 45.0 / c.d;
  const double width = std::min(0.5 * pi / rho, 0.25 / c.d);
  const long panels = static_cast<long>(std::ceil(k_end / width));
  double sum = 0.0;
  for (long p = 0; p < panels; ++p) {
    const double a = p * width, h = 0.5 * width;
    for (std::size_t i = 0; i < g.nodes.size(); ++i) {
      const double k = a + h * (1.0 + g.nodes[i]);
      const double e = std::exp(-c.d * k);
      sum += h * g.weights[i] * (-(1.0 - c.r) * e / (1.0 - c.r * e)) * std::cyl_bessel_j(0.0, k * rho);
    }
  }
  return 1.0 / rho + sum;
}

// The Euler-closed image sum is the transform of the closed spectral kernel,
// to 1e-12 of the first image, from receivers inside the cover's depth to
// 300 times beyond it, for the layer below conducting no better (r = 0: one
// image), better (r = -1/2), and 1e3 and 1e6 times better (r -> -1, where the
// alternating series holds ~1/(1 + r) terms of like size and is cut at
// 16 + 4 rho/d).
TEST(StaticImages, TheImageSumIsTheTransformOfTheSpectralKernel) {
  const double d = 100.0;
  for (double r : {0.0, -0.5, (1e-3 - 1.0) / (1e-3 + 1.0), (1e-6 - 1.0) / (1e-6 + 1.0)}) {
    const tf::StaticCover c{1.0, 1.0, 1.0, d, r};
    for (double rho : {30.0, 300.0, 3000.0, 30000.0}) {
      SCOPED_TRACE(::testing::Message() << "r " << r << ", rho " << rho);
      const double images = image_potential(c, rho), quadrature = quadrature_potential(c, rho);
      EXPECT_NEAR(images, quadrature, 1e-12 / rho);
    }
  }
}

// A half-space is its first image alone; the sum over a cover conducting no
// better than the layer below is the half-space less the first image at 2 h1.
TEST(StaticImages, HalfSpaceAndOneImage) {
  const double rho = 70.0;
  EXPECT_DOUBLE_EQ(image_potential({0.5, 0.5, 0.5, 0.0, 0.0}, rho), 1.0 / rho);
  EXPECT_DOUBLE_EQ(image_potential({0.5, 0.5, 0.5, 40.0, 0.0}, rho), 1.0 / rho - 1.0 / std::hypot(rho, 40.0));
}

// V^ at large kappa d is the cover's half-space potential 1/(sqrt(sz) kappa);
// below 1/d it tends to d / ((1 - r) sz); the images beyond the first are V^
// less that half-space term (formed apart, without cancellation), and vanish
// for a half-space.  Anisotropic cover: kappa = sqrt(sx kx^2 + sy ky^2).
TEST(StaticKernel, LimitsAndTheImagesBeyondTheFirst) {
  const tf::StaticCover c{0.02, 0.005, 0.02, 60.0, -0.7};
  const double kx = 0.003, ky = 0.004;
  const double kappa = std::sqrt(c.sx * kx * kx + c.sy * ky * ky), rz = std::sqrt(c.sz);
  EXPECT_NEAR(tf::static_kernel_images(c, kx, ky), tf::static_kernel(c, kx, ky) - 1.0 / (rz * kappa),
              1e-13 / (rz * kappa));
  EXPECT_NEAR(tf::static_kernel(c, 1e3 * kx, 1e3 * ky) * rz * 1e3 * kappa, 1.0, 1e-15);
  EXPECT_NEAR(tf::static_kernel(c, 1e-9, 0.0), c.d / ((1.0 - c.r) * c.sz), 1e-6 * c.d / c.sz);
  EXPECT_EQ(tf::static_kernel_images({0.02, 0.02, 0.02, 0.0, 0.0}, kx, ky), 0.0);
  EXPECT_EQ(tf::static_kernel_images(c, 1e3, 0.0), 0.0);  // E below e^-50
}

// The reflection follows the two top layers' galvanic admittances
// (sz^2 sx sy)^(1/4); a better conductor below gives r < 0, a poorer one r = 0;
// a half-space has no image.
TEST(StaticCover, ReflectionFromTheTwoTopLayers) {
  struct Case {
    std::vector<csamt1d::Layer> layers;
    double d, r;
  };
  const double a_lam2 = 1e-3 / std::sqrt(2.0);  // sigma 1e-3, lamda 2: sy = sigma/4
  const Case cases[] = {
      {{{1e-4, 1.0, 50.0}, {1.0, 1.0, 0.0}}, 100.0, (1e-4 - 1.0) / (1e-4 + 1.0)},
      {{{0.5, 1.0, 20.0}, {1e-3, 1.0, 0.0}}, 40.0, 0.0},
      {{{1e-3, 2.0, 10.0}, {0.01, 1.0, 300.0}, {1.0, 1.0, 0.0}}, 20.0, (a_lam2 - 0.01) / (a_lam2 + 0.01)},
      {{{0.01, 1.0, 0.0}}, 0.0, 0.0},
  };
  for (const Case& k : cases) {
    const tf::StaticCover c = tf::static_cover(k.layers);
    EXPECT_EQ(c.d, k.d);
    EXPECT_NEAR(c.r, k.r, 1e-15);
    EXPECT_EQ(c.sx, k.layers[0].sigma);
    EXPECT_NEAR(c.sy, k.layers[0].sigma / (k.layers[0].anisotropy * k.layers[0].anisotropy), 1e-18);
  }
}

}  // namespace
