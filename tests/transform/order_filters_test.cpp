// The order-n filters as the polar path applies them (read from the global
// grid through transform::offset_weights, the 12-point Lagrange interpolation
// included) against transform pairs known in closed form, at every order and
// at offsets between grid nodes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "transform/grid_filter.hpp"
#include "transform/order_filters.hpp"
#include "csamt1d/constants.hpp"

namespace {

using cplx = std::complex<double>;
namespace pl = csamt::transform;

// int_0^inf K(k) J_n(k r) dk by the filter f at offset r, K sampled on the grid.
template <class Kernel>
cplx transform(const pl::OrderFilter& f, double r, Kernel kernel) {
  const csamt::transform::OffsetWeights w = csamt::transform::offset_weights(f, r);
  cplx acc{};
  for (std::size_t q = 0; q < w.w.size(); ++q) {
    const double k = std::exp(static_cast<double>(w.first + static_cast<long>(q)) * csamt::transform::grid_step);
    acc += w.w[q] * kernel(k);
  }
  return acc * w.inv_r;
}

// With R = sqrt(r^2 + a^2) (Re a > 0), (R - a)/r formed as r/(R + a):
//   int exp(-a k) J_n(k r) dk   = (r/(R + a))^n / R,
//   int k exp(-a k) J_n(k r) dk = (r/(R + a))^n (n R + a) / R^3.
// Both kernels are analytic in a strip about the real ln k axis like the
// earth's (branch points at arg k = pi/2 - arg a), the first bounded and the
// second vanishing at k = 0.  The error is scaled as the fields need it: by
// |g| plus 1e-3 sup|K| / r (a transform tiny against the kernel's own size
// matters only on that absolute scale).  Orders 18-25 are where filters
// fitted to a wrong 1F1 closed form are off by up to 8e-3.
TEST(OrderFilters, ExponentialPairsAtEveryOrderAndBothFilters) {
  const cplx a = 0.8 * std::exp(cplx(0.0, csamt1d::pi / 12.0));
  const std::vector<double> offsets{0.013, 0.31, 1.7, 4.4, 8.5, 13.9, 27.0, 61.0, 230.0};
  for (int n = 0; n <= pl::order_filter_max_order(); ++n) {
    for (const pl::OrderFilter& f : {pl::order_filter_a(n), pl::order_filter_b(n)}) {
      double worst = 0.0;
      for (double r : offsets) {
        const cplx R = std::sqrt(r * r + a * a);
        const cplx ratio = std::pow(r / (R + a), n);
        const cplx g0 = ratio / R, g1 = ratio * (static_cast<double>(n) * R + a) / (R * R * R);
        const cplx f0 = transform(f, r, [&](double k) { return std::exp(-a * k); });
        const cplx f1 = transform(f, r, [&](double k) { return k * std::exp(-a * k); });
        const double sup1 = 1.0 / (std::exp(1.0) * a.real());
        worst = std::max(worst, std::abs(f0 - g0) / (std::abs(g0) + 1e-3 / r));
        worst = std::max(worst, std::abs(f1 - g1) / (std::abs(g1) + 1e-3 * sup1 / r));
      }
      SCOPED_TRACE(::testing::Message() << "order " << n << (f.w == pl::order_filter_a(n).w ? " filter a" : " filter b"));
      EXPECT_LT(worst, 1e-7);
    }
  }
}

// Powers of k, the kernels' growth, come out at their Abel limits:
// int k J_n(k r) dk = n / r^2 and int k^2 J_n(k r) dk = (n^2 - 1) / r^3 (a
// power is a single frequency of the filter's input, so this tests the
// response at imaginary frequency, which the band design does not impose).
TEST(OrderFilters, PowersOfTheWavenumberAtTheirAbelLimits) {
  for (int n : {0, 1, 2, 5, 21, 40, 64, 80, 96, 112}) {
    if (n > pl::order_filter_max_order()) continue;
    for (double r : {0.7, 3.3, 41.0}) {
      const pl::OrderFilter f = pl::order_filter_a(n);
      const double s = std::max(1.0, static_cast<double>(n * n));
      EXPECT_NEAR(transform(f, r, [](double k) { return cplx(k); }).real() * r * r, n, 1e-8 * s) << n << " " << r;
      EXPECT_NEAR(transform(f, r, [](double k) { return cplx(k * k); }).real() * r * r * r, n * n - 1.0, 1e-7 * s)
          << n << " " << r;
    }
  }
}

}  // namespace
