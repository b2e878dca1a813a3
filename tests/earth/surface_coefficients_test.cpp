// Surface coefficients: truncation, the isotropic closed forms and recursions
// they must reproduce, and the parities the integrations rely on.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "earth/surface_coefficients.hpp"
#include "earth/mode_matrices.hpp"
#include "earth_cases.hpp"

namespace csamt {
namespace {

using earth_test::layer_ks;
using earth_test::radiating_u0;
using earth_test::run_surface_coefficients;
using earth_test::same;
using earth_test::set_model;
using earth_test::set_frequency;
using earth_test::set_pair;
using earth_test::EarthSample;
using earth_test::fill_modes;

constexpr double kFrequencies[] = {1e-4, 1e-3, 1e-2, 1e-1, 1.0, 10.0, 100.0, 1e3, 1e4};

bool all_same(const SurfaceCoefficients& a, const SurfaceCoefficients& b) {
  return same(a.ap, b.ap) && same(a.x_axn, b.x_axn) && same(a.x_ayn, b.x_ayn) && same(a.x_azn, b.x_azn) &&
         same(a.y_ayn, b.y_ayn) && same(a.y_azn, b.y_azn) && same(a.x_div, b.x_div) && same(a.y_div, b.y_div);
}

double rel(cplx got, cplx want) { return std::abs(got - want) / std::abs(want); }

// A figure for the test report, in scientific notation.
std::string sci(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2e", v);
  return buf;
}

// ---------------------------------------------------------------------------
// Depth truncation.

class Truncation : public ::testing::Test {
 protected:
  void SetUp() override { set_frequency(rec, 100.0); }
  // The grid's solve unless asked otherwise.
  SurfaceCoefficients at(double kx, double ky, EarthSolve solve = EarthSolve::legacy_grid) {
    set_pair(rec, kx, ky);
    return surface_coefficients(rec.earth(), rec.pair, nullptr, solve);
  }
  EarthSample rec;
};

TEST_F(Truncation, DeepLayersBelowTwelveOverKrAreNeverRead) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // kr = 0.05 and 300 m: kr * zbottm = 15 > 12 in the first layer.
  set_model(rec, {{0.01, 1.5, 300.0}, {1.0, 0.7, 50.0}, {0.1, 1.0, 0.0}});
  const SurfaceCoefficients base = at(0.03, 0.04);
  set_model(rec, {{0.01, 1.5, 300.0}, {nan, nan, nan}, {nan, nan, nan}});
  EXPECT_TRUE(all_same(at(0.03, 0.04), base));
  // The same as a half-space of the first layer.
  set_model(rec, {{0.01, 1.5, nan}});
  EXPECT_TRUE(all_same(at(0.03, 0.04), base));
}

TEST_F(Truncation, LastThicknessIsNeverRead) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  set_model(rec, {{0.01, 1.5, 30.0}, {1.0, 0.7, 50.0}, {0.1, 2.0, 0.0}});
  const SurfaceCoefficients base = at(1e-3, 2e-3);
  set_model(rec, {{0.01, 1.5, 30.0}, {1.0, 0.7, 50.0}, {0.1, 2.0, nan}});
  const SurfaceCoefficients with_nan = at(1e-3, 2e-3);
  EXPECT_TRUE(all_same(with_nan, base));
  EXPECT_TRUE(std::isfinite(with_nan.x_axn.real()));
}

TEST_F(Truncation, BottomAtExactlyTwelveOverKrIsFollowed) {
  // kr = 0.5 exactly (kx = 0.3, ky = 0.4 give kr^2 = 0.25 in floating point) and a
  // 24 m first layer: kr * zbottm = 12 exactly, so layer 1 is propagated and
  // layer 2 (bottom at 34 m, 17 > 12) becomes the basement.
  set_pair(rec, 0.3, 0.4);
  ASSERT_EQ(rec.pair.kr, 0.5);
  ASSERT_EQ(rec.pair.kr * 24.0, 12.0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  set_model(rec, {{0.01, 1.5, 24.0}, {2.0, 0.8, 10.0}, {nan, nan, nan}});
  const SurfaceCoefficients three = at(0.3, 0.4);
  set_model(rec, {{0.01, 1.5, 24.0}, {2.0, 0.8, 0.0}});
  EXPECT_TRUE(all_same(at(0.3, 0.4), three));
  set_model(rec, {{0.01, 1.5, 24.0}, {0.02, 0.8, 0.0}});
  EXPECT_FALSE(same(at(0.3, 0.4).x_axn, three.x_axn));  // layer 2 counts
}

// The attenuation rule: a lamda 3 cover (sigma_y = sigma_x / 9) carries its
// galvanic mode like exp(-sqrt(kx^2 + ky^2/9) z), three times slower along ky
// than kr says.  At kr = 0.03 and 500 m the wavenumber rule drops the layers
// below (kr z = 15); the attenuation rule counts kr / 3 (decay 5) and keeps
// them, in every direction alike (a basement that changed with the azimuth
// would make the kernels step in it); at kr = 0.08 (decay 13.3) it drops them.
TEST_F(Truncation, AttenuationRuleFollowsTheSlowModeOfALamdaAboveOneLayer) {
  // Whether layer 2 is read: the coefficients with it at 0.1 S/m and at 1 S/m
  // (and another basement) are the same bits exactly when it is not.
  const auto read = [&](double kx, double ky, EarthSolve solve) {
    set_model(rec, {{0.01, 3.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
    const SurfaceCoefficients a = at(kx, ky, solve);
    set_model(rec, {{0.01, 3.0, 500.0}, {1.0, 1.0, 300.0}, {0.5, 1.0, 0.0}});
    const bool differs = !all_same(at(kx, ky, solve), a);
    // basement_layer says the same.
    EXPECT_EQ(differs, basement_layer(rec.earth(), rec.pair, solve) > 0) << kx << " " << ky;
    return differs;
  };
  for (const auto& [kx, ky] : {std::pair{0.0, 0.03}, std::pair{0.03, 0.0}, std::pair{0.018, 0.024}}) {
    EXPECT_TRUE(read(kx, ky, EarthSolve::standard)) << kx << " " << ky;
    EXPECT_FALSE(read(kx, ky, EarthSolve::legacy_grid)) << kx << " " << ky;
  }
  EXPECT_FALSE(read(0.08, 0.0, EarthSolve::standard));  // beyond 36/500 it is not
  // What the grid rule drops there is not small: the y-dipole's reflected
  // air mode moves by some 1e-4 of itself.
  set_model(rec, {{0.01, 3.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  EXPECT_GT(rel(at(0.0, 0.03).y_ayn, at(0.0, 0.03, EarthSolve::standard).y_ayn), 1e-5);
}

// Across the depth where a rule drops a layer the kernels must not jump: a
// smooth kernel moves by ~1e-7 of itself when kr moves by 1e-7 relative.  On
// the ky axis under the lamda 3 cover the grid rule switches at kr = 12/500 and
// jumps by 6e-4 there; the attenuation rule switches at kr = 3 * 12/500, where
// what it drops is some e^-24, and is continuous at both.
TEST_F(Truncation, AttenuationRuleKeepsTheCoefficientsContinuousInKr) {
  set_model(rec, {{0.01, 3.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  const auto jump = [&](double k, EarthSolve solve) {
    const SurfaceCoefficients lo = at(0.0, k * (1.0 - 1e-7), solve), hi = at(0.0, k * (1.0 + 1e-7), solve);
    return std::max(rel(lo.y_ayn, hi.y_ayn), rel(lo.y_div, hi.y_div));
  };
  for (double k : {12.0 / 500.0, 36.0 / 500.0}) {
    SCOPED_TRACE("kr " + std::to_string(k));
    EXPECT_LT(jump(k, EarthSolve::standard), 1e-6);
  }
  EXPECT_GT(jump(12.0 / 500.0, EarthSolve::legacy_grid), 1e-5);
}

// ---------------------------------------------------------------------------
// Isotropic half-space: closed forms of the six coefficients and the two
// earth-side divergences, in forms that do not cancel.

TEST(HalfSpace, SurfaceCoefficientsMatchClosedForms) {
  EarthSample rec;
  double worst[8] = {};
  const char* names[8] = {"ap", "x_axn", "y_ayn", "x_ayn", "x_azn", "y_azn", "x_div", "y_div"};
  for (double f : kFrequencies)
    for (double sigma : {1e-3, 0.1, 3.0})
      for (double lkr = -8.0; lkr <= 1.0001; lkr += 0.25) {
        const double kr = std::pow(10.0, lkr);
        set_model(rec, {{sigma, 1.0, 0.0}});
        set_frequency(rec, f);
        set_pair(rec, kr * std::cos(0.3), kr * std::sin(0.3));
        const SurfaceCoefficients c = run_surface_coefficients(rec);

        const double k0 = rec.k0_squared().real();
        const cplx ks = layer_ks(f, sigma);
        const cplx u = std::sqrt(rec.pair.kr2 - ks);
        const cplx u0 = radiating_u0(rec.pair.kr2, k0);
        const cplx ikx(0.0, rec.pair.kx), iky(0.0, rec.pair.ky);
        const cplx ap = 0.5 / u0;
        const cplx refl = ap * (ks - k0) / ((u0 + u) * (u0 + u));
        const cplx denom = u0 * ks + u * k0;
        const cplx x_azn = ikx * (k0 - ks) / ((u0 + u) * denom);
        const cplx y_azn = iky * (k0 - ks) / ((u0 + u) * denom);
        const double errs[8] = {rel(c.ap, ap),
                                std::abs(c.x_axn - refl) / std::abs(ap),
                                std::abs(c.y_ayn - refl) / std::abs(ap),
                                std::abs(c.x_ayn) / std::abs(ap),
                                rel(c.x_azn, x_azn),
                                rel(c.y_azn, y_azn),
                                rel(c.x_div, ikx / denom),
                                rel(c.y_div, iky / denom)};
        for (int q = 0; q < 8; ++q) {
          EXPECT_LE(errs[q], 1e-12) << names[q] << " f=" << f << " sigma=" << sigma << " kr=" << kr;
          worst[q] = std::max(worst[q], errs[q]);
        }
      }
  for (int q = 0; q < 8; ++q) RecordProperty(names[q], sci(worst[q]));
}

// Within 1e-6 .. 1e-11 of k0 the u0 formed from kx^2 + ky^2 - k0^2 keeps
// only ~1e-16 (k0/u0)^2 of its digits (4e-6 at kr = k0 (1 + 1e-11)); with u0
// given as sqrt((k - k0)(k + k0)), formed without cancellation, the standard
// solve reproduces the half-space closed forms at that u0.  Both dipoles,
// the incident amplitude and the TE and TM reflections.
TEST(HalfSpace, GivenAirWavenumberKeepsItsDigitsNearTheBranchPoint) {
  EarthSample rec;
  double worst_given = 0.0, worst_formed = 0.0;
  for (double f : {1.0, 1e4})
    for (double d : {1e-6, 1e-8, 1e-10, 1e-11, -1e-8, -1e-11}) {
      set_model(rec, {{0.5, 1.0, 0.0}});
      set_frequency(rec, f);
      const double k0 = std::sqrt(rec.k0_squared().real());
      const double k = k0 * (1.0 + d);
      set_pair(rec, k * std::cos(0.3), k * std::sin(0.3));
      const cplx u0 = radiating_u0((k - k0) * (k + k0), 0.0);
      const SurfaceCoefficients given = surface_coefficients(rec.earth(), rec.pair, u0);
      const SurfaceCoefficients formed = run_surface_coefficients(rec);

      const cplx k0sq = rec.k0_squared();
      const cplx ks = layer_ks(f, 0.5);
      const cplx u = std::sqrt(rec.pair.kr2 - ks);
      const cplx ap = 0.5 / u0;
      const cplx refl = ap * (ks - k0sq) / ((u0 + u) * (u0 + u));
      const cplx iky(0.0, rec.pair.ky);
      const cplx y_azn = iky * (k0sq - ks) / ((u0 + u) * (u0 * ks + u * k0sq));
      auto err = [&](const SurfaceCoefficients& c) {
        return std::max({rel(c.ap, ap), std::abs(c.x_axn - refl) / std::abs(ap),
                         std::abs(c.y_ayn - refl) / std::abs(ap), rel(c.y_azn, y_azn)});
      };
      EXPECT_LE(err(given), 1e-12) << "f=" << f << " d=" << d;
      worst_given = std::max(worst_given, err(given));
      worst_formed = std::max(worst_formed, err(formed));
    }
  RecordProperty("given_u0", sci(worst_given));
  RecordProperty("formed_u0", sci(worst_formed));
  EXPECT_GT(worst_formed, 1e-9);  // the loss the given u0 avoids is real at these distances from k0
}

// At 1e-4 Hz the air-side divergence (i kx (ap + x_axn) + u0 x_azn)/k0^2
// cancels to omega eps0 / sigma of its terms; the earth-side one must not.
TEST(HalfSpace, EarthSideDivergenceKeepsItsDigitsAtLowFrequency) {
  EarthSample rec;
  double worst_air = 0.0;
  for (double sigma : {1e-3, 0.1, 3.0})
    for (double lkr = -8.0; lkr <= 1.0001; lkr += 0.5) {
      const double kr = std::pow(10.0, lkr);
      set_model(rec, {{sigma, 1.0, 0.0}});
      set_frequency(rec, 1e-4);
      set_pair(rec, kr * std::cos(1.1), kr * std::sin(1.1));
      const SurfaceCoefficients c = run_surface_coefficients(rec);
      const double k0 = rec.k0_squared().real();
      const cplx ks = layer_ks(1e-4, sigma);
      const cplx u = std::sqrt(rec.pair.kr2 - ks);
      const cplx u0 = radiating_u0(rec.pair.kr2, k0);
      const cplx ikx(0.0, rec.pair.kx), iky(0.0, rec.pair.ky);
      const cplx want = ikx / (u0 * ks + u * k0);
      EXPECT_LE(rel(c.x_div, want), 1e-12) << "sigma=" << sigma << " kr=" << kr;
      EXPECT_LE(rel(c.y_div, iky / (u0 * ks + u * k0)), 1e-12) << "sigma=" << sigma << " kr=" << kr;
      const cplx air_side = (ikx * (c.ap + c.x_axn) + u0 * c.x_azn) / k0;
      worst_air = std::max(worst_air, rel(air_side, want));
    }
  // The reason the earth-side values exist: the air-side sum is far off.
  EXPECT_GT(worst_air, 1e-3);
  RecordProperty("air_side_worst", sci(worst_air));
}

// ---------------------------------------------------------------------------
// Layered isotropic earth: Ax (x-dipole) and Ay (y-dipole) obey the scalar
// transverse-electric problem, so their reflection at the surface follows the
// upward recursion of the layer admittance Y = -(dA/dz)/A:
//   basement Y = u_N;  top of layer m: Y = u (Y_below + u tanh(u h)) / (u + Y_below tanh(u h));
//   reflection R = (u0 - Y_1) / (u0 + Y_1).

cplx te_reflection(const EarthSample& rec) {
  const std::vector<Layer>& md = rec.layers;
  const double kr2 = rec.pair.kr2;
  cplx y = std::sqrt(kr2 - layer_ks(rec.freq, md.back().sigma));
  for (std::size_t m = md.size() - 1; m-- > 0;) {
    const cplx u = std::sqrt(kr2 - layer_ks(rec.freq, md[m].sigma));
    const cplx th = std::tanh(u * md[m].thickness);
    y = u * (y + u * th) / (u + y * th);
  }
  const cplx u0 = radiating_u0(kr2, rec.k0_squared().real());
  return (u0 - y) / (u0 + y);
}

TEST(LayeredIsotropic, ReflectionFollowsTheTransverseElectricRecursion) {
  EarthSample rec;
  struct Model {
    std::vector<Layer> layers;
  };
  const Model models[] = {
      {{{0.01, 1.0, 500.0}, {0.5, 1.0, 0.0}}},
      {{{0.1, 1.0, 50.0}, {0.002, 1.0, 2000.0}, {1.0, 1.0, 0.0}}},
      {{{3.0, 1.0, 10.0}, {0.01, 1.0, 300.0}, {0.3, 1.0, 1000.0}, {1e-3, 1.0, 0.0}}},
      // Thick and conductive: up to e^100 of growth per layer.
      {{{10.0, 1.0, 1000.0}, {1.0, 1.0, 1000.0}, {10.0, 1.0, 1000.0}, {1e-4, 1.0, 3000.0}, {0.1, 1.0, 0.0}}},
  };
  double worst = 0.0;
  for (const Model& md : models)
    for (double f : kFrequencies)
      for (double lkr = -8.0; lkr <= 0.0001; lkr += 0.5) {
        const double kr = std::pow(10.0, lkr);
        rec.layers = md.layers;
        for (Layer& l : rec.layers) l.anisotropy = 1.0;
        set_frequency(rec, f);
        set_pair(rec, kr * std::cos(0.7), kr * std::sin(0.7));
        const SurfaceCoefficients c = run_surface_coefficients(rec);
        const cplx r = te_reflection(rec);
        // Truncation below 12/kr changes R by at most about e^-24.
        const double ex = std::abs(c.x_axn / c.ap - r), ey = std::abs(c.y_ayn / c.ap - r);
        EXPECT_LE(ex, 1e-10) << "f=" << f << " kr=" << kr << " layers=" << rec.layers.size();
        EXPECT_LE(ey, 1e-10) << "f=" << f << " kr=" << kr << " layers=" << rec.layers.size();
        worst = std::max({worst, ex, ey});
      }
  RecordProperty("worst", sci(worst));
}

// Over a horizontally isotropic earth the y-dipole is the x-dipole turned by 90
// degrees: its coefficients at (kx, ky) are the x-dipole ones at (ky, kx).
TEST(LayeredIsotropic, YDipoleIsTheXDipoleWithWavenumbersExchanged) {
  EarthSample rec;
  set_model(rec, {{0.1, 1.0, 50.0}, {0.002, 1.0, 2000.0}, {1.0, 1.0, 0.0}});
  for (double f : {1e-4, 1.0, 1e4})
    for (auto [kx, ky] : {std::pair{1e-6, 3e-6}, {2e-4, 5e-5}, {1e-2, 3e-2}, {0.2, 0.05}}) {
      set_frequency(rec, f);
      set_pair(rec, kx, ky);
      const SurfaceCoefficients c = run_surface_coefficients(rec);
      set_pair(rec, ky, kx);
      const SurfaceCoefficients s = run_surface_coefficients(rec);
      EXPECT_LE(std::abs(c.y_ayn - s.x_axn), 1e-12 * std::abs(c.ap)) << f << " " << kx << " " << ky;
      EXPECT_LE(rel(c.y_azn, s.x_azn), 1e-12) << f << " " << kx << " " << ky;
      EXPECT_LE(rel(c.y_div, s.x_div), 1e-12) << f << " " << kx << " " << ky;
      EXPECT_LE(std::abs(s.x_ayn), 1e-12 * std::abs(c.ap));
    }
}

// ---------------------------------------------------------------------------
// Anisotropic chains: a layer split in two, or a top layer equal to the
// basement, describe the same earth; a top layer many skin depths thick hides
// everything below it.

void expect_same_earth(const SurfaceCoefficients& got, const SurfaceCoefficients& want, double tol, const std::string& where) {
  const double scale = std::abs(want.ap);
  EXPECT_LE(std::abs(got.x_axn - want.x_axn), tol * scale) << where;
  EXPECT_LE(std::abs(got.x_ayn - want.x_ayn), tol * scale) << where;
  EXPECT_LE(std::abs(got.y_ayn - want.y_ayn), tol * scale) << where;
  EXPECT_LE(rel(got.x_azn, want.x_azn), tol) << where;
  EXPECT_LE(rel(got.y_azn, want.y_azn), tol) << where;
  EXPECT_LE(rel(got.x_div, want.x_div), tol) << where;
  EXPECT_LE(rel(got.y_div, want.y_div), tol) << where;
}

TEST(LayeredAnisotropic, ChainDoesNotDependOnHowAUniformStretchIsSplit) {
  EarthSample rec;
  struct Stretch {
    double sigma, lamda, thickness;
  };
  // Up to e^70 between the u- and v-mode growth across the stretch.
  const Stretch stretches[] = {{0.05, 1.8, 400.0}, {1.0, 0.5, 100.0}, {10.0, 2.0, 100.0}, {10.0, 4.0, 1000.0},
                               {1e-4, 0.5, 1000.0}};
  for (const Stretch& st : stretches)
    for (double f : {1e-3, 1.0, 1e4})
      for (auto [kx, ky] : {std::pair{3e-6, 1e-6}, {2e-4, 5e-4}, {3e-3, 1e-3}, {0.04, 0.03}}) {
        set_frequency(rec, f);
        set_pair(rec, kx, ky);
        const double h = st.thickness;
        set_model(rec, {{st.sigma, st.lamda, h}, {1e-3, 1.0, 5.0}, {0.5, 0.6, 0.0}});
        const SurfaceCoefficients whole = run_surface_coefficients(rec);
        set_model(rec, {{st.sigma, st.lamda, 0.3 * h}, {st.sigma, st.lamda, 0.7 * h}, {1e-3, 1.0, 5.0}, {0.5, 0.6, 0.0}});
        const SurfaceCoefficients split = run_surface_coefficients(rec);
        // The top of the basement repeated as a layer.
        set_model(rec, {{st.sigma, st.lamda, h}, {1e-3, 1.0, 5.0}, {0.5, 0.6, 70.0}, {0.5, 0.6, 0.0}});
        const SurfaceCoefficients padded = run_surface_coefficients(rec);
        const std::string where = "sigma=" + std::to_string(st.sigma) + " lamda=" + std::to_string(st.lamda) +
                                  " f=" + std::to_string(f) + " kx=" + std::to_string(kx);
        expect_same_earth(split, whole, 1e-12, where + " split");
        expect_same_earth(padded, whole, 1e-12, where + " padded");
        EXPECT_GT(std::abs(whole.x_ayn), 1e-12 * std::abs(whole.ap)) << where;  // anisotropy couples Ay in
      }
}

// With e^-50 or less left of anything coming back from below the first layer,
// the earth is the half-space of that layer.  The u- and v-modes of the layer
// grow at different rates across it (v = u/lamda at small kr), which a plain
// product of the layer maps cannot carry: its weaker mode drowns in rounding.
TEST(LayeredAnisotropic, ThickTopLayerHidesEverythingBelow) {
  EarthSample rec;
  int checked = 0;
  for (double lamda : {0.25, 0.5, 2.0, 4.0})
    for (double sigma : {1.0, 10.0})
      for (double h : {100.0, 1000.0, 1e4})
        for (double f : {1e-4, 1e-2, 1.0, 100.0, 1e4})
          for (double lkr = -11.0; lkr <= 3.5; lkr += 0.5) {
            const double kr = std::pow(10.0, lkr);
            set_frequency(rec, f);
            set_pair(rec, kr * std::cos(0.4), kr * std::sin(0.4));
            const cplx ks = layer_ks(f, sigma);
            const cplx u = std::sqrt(rec.pair.kr2 - ks);
            const cplx v = std::sqrt(rec.pair.kx2 + (rec.pair.ky2 - ks) / (lamda * lamda));
            if (std::min(u.real(), v.real()) * h < 25.0) continue;
            set_model(rec, {{sigma, lamda, 0.0}});
            const SurfaceCoefficients half = run_surface_coefficients(rec);
            set_model(rec, {{sigma, lamda, h}, {sigma * 0.01, 1.3, 200.0}, {sigma * 10.0, 0.7, 0.0}});
            const SurfaceCoefficients layered = run_surface_coefficients(rec);
            expect_same_earth(layered, half, 1e-12,
                              "lamda=" + std::to_string(lamda) + " sigma=" + std::to_string(sigma) +
                                  " h=" + std::to_string(h) + " f=" + std::to_string(f) + " kr=" + std::to_string(kr));
            ++checked;
          }
  EXPECT_GT(checked, 100);
}

// ---------------------------------------------------------------------------
// Parities in kx and ky.  Every sign flip of a wavenumber component is a
// diagonal sign change of the rows and columns of all matrices, and IEEE
// arithmetic is symmetric under sign, so the parities hold bit for bit.

struct Flip {
  double sx, sy;
};

void expect_parities(const SurfaceCoefficients& c, const SurfaceCoefficients& f, Flip s, const char* where) {
  const double sxy = s.sx * s.sy;
  EXPECT_TRUE(same(f.ap, c.ap)) << where;
  EXPECT_TRUE(same(f.x_axn, c.x_axn)) << where;
  EXPECT_TRUE(same(f.y_ayn, c.y_ayn)) << where;
  EXPECT_TRUE(same(f.x_ayn, sxy * c.x_ayn)) << where << f.x_ayn << c.x_ayn;
  EXPECT_TRUE(same(f.x_azn, s.sx * c.x_azn)) << where;
  EXPECT_TRUE(same(f.y_azn, s.sy * c.y_azn)) << where;
  EXPECT_TRUE(same(f.x_div, s.sx * c.x_div)) << where;
  EXPECT_TRUE(same(f.y_div, s.sy * c.y_div)) << where;
}

TEST(Parity, SignFlipsOfTheWavenumberAreExact) {
  EarthSample rec;
  const std::vector<std::vector<Layer>> models = {
      {{0.02, 1.7, 300.0}, {0.5, 0.6, 40.0}, {0.001, 2.0, 0.0}},
      {{1.0, 0.5, 5.0}, {1e-4, 3.0, 2000.0}, {10.0, 1.2, 0.0}},
      {{0.01, 1.0, 100.0}, {0.1, 1.0, 0.0}},
      {{0.3, 2.5, 0.0}},
  };
  int cases = 0;
  for (const auto& layers : models)
    for (double f : {1e-4, 1.0, 1e4})
      for (double lkx = -10.0; lkx <= 2.0; lkx += 1.5)
        for (double lky : {-9.0, -4.3, -1.0, 0.5}) {
          rec.layers = layers;
          set_frequency(rec, f);
          const double kx = std::pow(10.0, lkx), ky = std::pow(10.0, lky);
          set_pair(rec, kx, ky);
          const SurfaceCoefficients c = run_surface_coefficients(rec);
          for (Flip s : {Flip{-1, 1}, Flip{1, -1}, Flip{-1, -1}}) {
            set_pair(rec, s.sx * kx, s.sy * ky);
            const SurfaceCoefficients fl = run_surface_coefficients(rec);
            const std::string where = "f=" + std::to_string(f) + " kx=" + std::to_string(s.sx * kx) +
                                      " ky=" + std::to_string(s.sy * ky) + " layers=" + std::to_string(rec.layers.size());
            expect_parities(c, fl, s, where.c_str());
            ++cases;
          }
        }
  RecordProperty("cases", cases);
}

}  // namespace
}  // namespace csamt
