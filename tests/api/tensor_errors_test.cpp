// The propagation of field error bounds to the impedance tensor and tipper:
// every perturbation of the fields within the bounds moves Z, A and B by no
// more than the propagated bound, and the worst phases come close to it (the
// bound is the first-order worst case, not a loose multiple of it).
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "response/tensor_errors.hpp"
#include "csamt1d/constants.hpp"

namespace {

using csamt1d::cplx;

TEST(TensorErrors, BoundsEveryPerturbationWithinTheFieldBoundsAndIsNearlyAttained) {
  // Fields of a general receiver off the axes (all ten non-zero, H of the two
  // dipoles far from parallel), and of a near-axis one where Hx of the x-dipole
  // is small and the tensor sensitive.
  const csamt1d::Fields cases[] = {
      {{{1e-6, 2e-7}, {-3e-7, 1e-7}, {2e-8, -1e-8}, {5e-8, 3e-8}, {1e-8, 2e-9}},
       {{-3e-7, 1e-7}, {8e-7, -4e-7}, {-6e-8, 2e-8}, {-2e-8, 1e-8}, {-3e-9, 4e-9}}},
      {{{4e-6, -1e-6}, {1e-9, 2e-9}, {1e-10, -3e-10}, {7e-8, 1e-8}, {2e-9, 1e-9}},
       {{1e-9, 2e-9}, {-2e-6, 3e-7}, {-9e-8, -2e-8}, {-1e-10, 3e-10}, {1e-10, -2e-9}}}};
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> phase(0.0, 2.0 * csamt1d::pi);
  for (const csamt1d::Fields& f : cases) {
    // Bounds of 1e-6 of each dipole's largest field of its kind.
    const auto bounds = [](const csamt1d::DipoleFields& d) {
      const double e = 1e-6 * std::max(std::abs(d.ex), std::abs(d.ey));
      const double h = 1e-6 * std::max({std::abs(d.hx), std::abs(d.hy), std::abs(d.hz)});
      return csamt1d::DipoleErrors{e, e, h, h, h};
    };
    const csamt1d::FieldErrors e{bounds(f.x), bounds(f.y)};
    const csamt1d::TensorErrors b = csamt::response::propagate_tensor_errors(f, e);
    const csamt1d::Tensor t0 = csamt1d::impedance_tensor(f);
    const double bound[6] = {b.zxx, b.zxy, b.zyx, b.zyy, b.a, b.b};
    double worst[6] = {};
    for (int trial = 0; trial < 4000; ++trial) {
      csamt1d::Fields p = f;
      const auto push = [&](cplx& v, double r) { v += std::polar(r, phase(gen)); };
      for (auto [d, de] : {std::pair{&p.x, &e.x}, std::pair{&p.y, &e.y}}) {
        push(d->ex, de->ex);
        push(d->ey, de->ey);
        push(d->hx, de->hx);
        push(d->hy, de->hy);
        push(d->hz, de->hz);
      }
      const csamt1d::Tensor t = csamt1d::impedance_tensor(p);
      const cplx dz[6] = {t.zxx - t0.zxx, t.zxy - t0.zxy, t.zyx - t0.zyx, t.zyy - t0.zyy, t.a - t0.a, t.b - t0.b};
      for (int i = 0; i < 6; ++i) worst[i] = std::max(worst[i], std::abs(dz[i]));
    }
    for (int i = 0; i < 6; ++i) {
      // Second-order terms are of relative size 1e-6.
      EXPECT_LE(worst[i], bound[i] * (1.0 + 1e-5)) << i;
      EXPECT_GT(worst[i], 0.3 * bound[i]) << i;
    }
  }
}

}  // namespace
