// The kernels with the closed-form mode inverses (EarthSolve::standard)
// against the kernels with the Gauss-Jordan elimination
// (EarthSolve::legacy_grid), over a table of earths, frequencies and
// wavenumber pairs, and the filter grid's samplers asking for the legacy grid.
// The two solves also follow the layering to different depths; to compare the
// inverses alone, the standard solve runs on the earth cut at the legacy
// grid's basement, where both take the same layers.
//
// Scale: each kernel's difference is measured against the largest kernel of
// its group (the electric, or the magnetic, kernels of one dipole) at that
// pair, since an odd kernel near its axis is small by cancellation of terms of
// the group's size.  Near the air's circle kr = k0 the electric kernels are
// k0^2 (ap + reflected + ...), a difference of terms of size k0^2 |ap|,
// ap = 1/(2 u0); there either method's kernel carries the rounding of those
// terms, eps k0^2 |ap|, which the bound admits; and every kernel there is
// ill-conditioned in kr itself (u0 = sqrt(kr^2 - k0^2) moves by eps kr^2/|u0|^2
// relative when kr moves by one rounding), which bounds what any two ways of
// rounding can agree to.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <vector>

#include "earth/earth.hpp"
#include "earth/mode_matrices.hpp"
#include "earth/surface_coefficients.hpp"
#include "synthesis/grid_sums.hpp"
#include "synthesis/kernels.hpp"
#include "csamt1d/constants.hpp"

namespace {

std::string scientific(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2e", v);
  return buf;
}

using csamt::cplx;
using csamt::EarthSolve;
using csamt::Kernels;
using csamt::Layer;

csamt::Earth make_earth(const std::vector<Layer>& layers, double freq) { return csamt::Earth(layers, freq); }

constexpr std::array<cplx Kernels::*, 10> stems = csamt::grid::kernel_stems;
constexpr int group_of[10] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3};  // E, H of the x-dipole; E, H of the y-dipole

TEST(KernelInverseMethods, ClosedFormAgreesWithEliminationOverTheTable) {
  const std::vector<std::vector<Layer>> models = {
      {{0.01, 4.0, 200.0}, {1.0, 0.25, 50.0}, {1e-4, 2.0, 0.0}},                    // anisotropy 0.25..4
      {{1e-4, 1.0, 300.0}, {1.0, 3.0, 0.0}},                                        // contrast 1e4, resistive cover
      {{1.0, 0.25, 10.0}, {1e-4, 4.0, 100.0}, {1.0, 1.0, 0.0}},                     // conductive cover, resistor
      {{0.1, 1.0, 1.0}, {0.001, 0.25, 0.5}, {10.0, 4.0, 2.0}, {0.01, 1.0, 0.0}},    // thin layers
      {{0.01, 2.0, 5000.0}, {1.0, 1.0, 0.0}},                                       // thick cover
      {{0.01, 4.0, 0.0}},                                                           // anisotropic half-space
  };
  const double freqs[] = {1e-4, 1e-2, 1.0, 100.0, 1e4};
  const double angles[] = {0.0, 0.3, 0.25 * csamt1d::pi, 1.2, 0.5 * csamt1d::pi};
  constexpr double eps = std::numeric_limits<double>::epsilon();
  constexpr double tol = 1e-11;  // measured worst 4.3e-12 (y-dipole Ex at ky = 1e-8), typically 1e-13
  double worst = 0.0;
  int cut_deeper[2] = {};  // pairs where the two solves take the same basement, and where they do not
  for (std::size_t mi = 0; mi < models.size(); ++mi) {
    for (double freq : freqs) {
      const csamt::Earth earth = make_earth(models[mi], freq);
      const double k0 = earth.k0().real();
      std::vector<std::pair<double, double>> pairs;
      for (double lk = -8.0; lk <= 2.01; lk += 0.5)
        for (double a : angles) pairs.emplace_back(std::pow(10.0, lk) * std::cos(a), std::pow(10.0, lk) * std::sin(a));
      for (double d : {-1e-3, -1e-6, 1e-6, 1e-3})
        for (double a : angles) pairs.emplace_back(k0 * (1 + d) * std::cos(a), k0 * (1 + d) * std::sin(a));
      for (int m = 0; m < earth.layer_count(); ++m) {
        const double s = std::sqrt(std::abs(earth.layer_wavenumber_squared(m)));
        for (double d : {0.999, 1.0, 1.001})
          for (double a : angles) pairs.emplace_back(s * d * std::cos(a), s * d * std::sin(a));
        pairs.emplace_back(s / earth.layer(m).anisotropy, 0.0);
        pairs.emplace_back(s / earth.layer(m).anisotropy, 1e-8);
      }
      for (const auto& [kx, ky] : pairs) {
        const double kr = std::hypot(kx, ky);
        if (kr < 1e-8) continue;  // the table's range
        const csamt::WavenumberPair k = csamt::wavenumber_pair(kx, ky);
        const int basement = csamt::basement_layer(earth, k, EarthSolve::legacy_grid);
        const csamt::Earth cut(earth.layers().first(static_cast<std::size_t>(basement) + 1), freq);
        ASSERT_EQ(csamt::basement_layer(cut, k, EarthSolve::standard), basement);
        ++cut_deeper[basement < csamt::basement_layer(earth, k, EarthSolve::standard) ? 1 : 0];
        const Kernels a = csamt::spectral_kernels(cut, k, nullptr, EarthSolve::standard);
        const Kernels b = csamt::spectral_kernels(earth, k, nullptr, EarthSolve::legacy_grid);
        const cplx u0 = csamt::air_vertical_wavenumber(kr * kr, earth.k0_squared());
        const double ap = 0.5 / std::abs(u0);
        // Condition number of u0 with respect to kr: kr^2/|u0|^2.  A kernel
        // near the circle moves by eps kappa when kr moves by one rounding.
        const double kappa = kr * kr / std::norm(u0);
        double scale[4] = {};
        for (int s = 0; s < 10; ++s) scale[group_of[s]] = std::max(scale[group_of[s]], std::abs(b.*stems[s]));
        for (int s = 0; s < 10; ++s) {
          const int g = group_of[s];
          const double floor = 16.0 * eps * (g % 2 == 0 ? ap * std::abs(earth.k0_squared()) : kappa * scale[g]);
          // At 0.1 mHz the resistive layers' divergence rows are |ky / ks| ~ 1e13
          // times their other rows, and the legacy grid drops reflections
          // measured against a column's largest element: that removes up to
          // 7e-9 of its kernels here (the standard solve drops only what lies
          // below 2^-60 of every row; its values on such earths are checked
          // against an independent __float128 solve in kernel_reference_test.cpp).
          const double tol_here = freq <= 1e-4 ? 1e-8 : tol;
          const double bound = tol_here * scale[g] + floor;
          const double diff = std::abs(a.*stems[s] - b.*stems[s]);
          worst = std::max(worst, diff / bound);
          EXPECT_LE(diff, bound) << "model " << mi << " f " << freq << " (" << kx << ", " << ky << ") kernel " << s
                                 << ": " << a.*stems[s] << " vs " << b.*stems[s];
        }
      }
    }
  }
  RecordProperty("worst_over_bound", scientific(worst));
  // The cut matters: at some pairs the standard solve alone follows more layers.
  EXPECT_GT(cut_deeper[1], 0);
  EXPECT_GT(cut_deeper[0], cut_deeper[1]);
}

// The grid's samplers are the legacy grid's kernels to the bit; the default
// entry points are the standard solve's.
TEST(KernelInverseMethods, GridSamplersUseTheLegacyGridAndTheDefaultIsStandard) {
  const csamt::Earth earth = make_earth({{0.02, 1.7, 300.0}, {0.5, 0.6, 40.0}, {0.001, 1.0, 0.0}}, 10.0);
  const csamt::WavenumberPair p = csamt::wavenumber_pair(3.0e-3, 1.2e-3);
  const Kernels grid = csamt::grid::EarthSampler{earth, nullptr}(p);
  const Kernels elim = csamt::spectral_kernels(earth, p, nullptr, EarthSolve::legacy_grid);
  const Kernels closed = csamt::spectral_kernels(earth, p, nullptr, EarthSolve::standard);
  const Kernels dflt = csamt::spectral_kernels(earth, p);
  const Kernels turned = csamt::grid::TurnedFrameSampler{earth, nullptr}(2.0e-3, -1.0e-3);
  const Kernels turned_elim = csamt::turned_frame_kernels(earth, 2.0e-3, -1.0e-3, nullptr, EarthSolve::legacy_grid);
  bool any_differs = false;
  for (auto m : stems) {
    EXPECT_EQ(grid.*m, elim.*m);
    EXPECT_EQ(dflt.*m, closed.*m);
    EXPECT_EQ(turned.*m, turned_elim.*m);
    any_differs = any_differs || !(closed.*m == elim.*m);
  }
  // The two methods round differently somewhere: otherwise this test could
  // not tell which one a sampler used.
  EXPECT_TRUE(any_differs);
}

}  // namespace
