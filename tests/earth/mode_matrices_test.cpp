// Mode matrices of the air and of a layer, and the guarded exponential.

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <limits>

#include "earth/mode_matrices.hpp"
#include "earth_cases.hpp"

namespace csamt {
namespace {

using earth_test::same;
using earth_test::set_model;
using earth_test::set_frequency;
using earth_test::set_pair;
using earth_test::EarthSample;
using earth_test::fill_modes;

// Covers both sides of the limit: the real part alone decides, and at exactly 100 the phase is
// still kept. Past it the modulus is held at e^100 or e^-100 and the phase is lost, so 100.5 +
// 0.7i gives a real number.
TEST(ClampedExp, ClampsOnlyBeyondOneHundred) {
  struct Case {
    cplx z;
    double modulus;  // of the expected result
    // In radians, as std::arg returns it; 0 also marks the clamped rows, whose result must have no
    // imaginary part at all.
    double phase;
  };
  const Case cases[] = {
      {cplx(100.0, 0.7), std::exp(100.0), 0.7},  // exactly 100: full exponential, phase kept
      {cplx(-100.0, 2.5), std::exp(-100.0), 2.5},
      {cplx(100.5, 0.7), std::exp(100.0), 0.0},  // beyond: the real e^100
      {cplx(-250.0, 1.3), std::exp(-100.0), 0.0},  // far below: the real e^-100
      {cplx(3.0, -1.0), std::exp(3.0), -1.0},
  };
  for (const Case& c : cases) {
    const cplx got = clamped_exp(c.z);
    // A ratio, because the moduli run from about 4e-44 to 3e43 and no single absolute tolerance
    // would suit both ends.
    EXPECT_NEAR(std::abs(got) / c.modulus, 1.0, 1e-15) << c.z << " -> " << got;
    EXPECT_NEAR(std::arg(got), c.phase, 1e-15) << c.z << " -> " << got;
    if (c.phase == 0.0) {
      EXPECT_EQ(got.imag(), 0.0) << c.z;
    }
  }
}

TEST(ClampedExp, FarNegativeArgumentRaisesNoUnderflow) {
  // The exception flags are sticky, so anything raised earlier in the process would otherwise be
  // blamed on the call below.
  std::feclearexcept(FE_ALL_EXCEPT);
  // volatile forces the result to be stored, so the call cannot be dropped as unused before the
  // flags are read.
  volatile cplx r = clamped_exp(cplx(-250.0, 1.3));
  (void)r;
  EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO));
}

class ModeMatrixTest : public ::testing::Test {
 protected:
  // The three layers have lamda above, below and equal to 1, so v differs from u either way and
  // then coincides with it. kx and ky differ in size and sign, so an exchanged component or a lost
  // sign changes the entries.
  void SetUp() override {
    set_model(rec, {{0.02, 1.7, 300.0}, {0.5, 0.6, 40.0}, {0.001, 1.0, 0.0}});
    set_frequency(rec, 10.0);
    set_pair(rec, 3.0e-3, -1.2e-3);
  }
  EarthSample rec;
  CMat<4> t;
  CVec<4> cinv;
  CMat<6> x_t;
  CVec<6> x_cinv;
};

// Dropping rows 1 and 4 (Ax and dAx/dz) and columns 1 and 4 of the 6x6 leaves the 4x4 with mode
// order v, u, v, u. For example t(3, 1) must equal x_t(5, 2), the dAy/dz entry of the first v
// mode.
TEST_F(ModeMatrixTest, FourByFourIsTheYSubsystemOfTheSixBySix) {
  const int sub[4] = {2, 3, 5, 6};
  for (int m = 0; m < 3; ++m) {
    fill_modes(rec, t, cinv, x_t, x_cinv, m, 1);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_TRUE(same(t(i + 1, j + 1), x_t(sub[i], sub[j]))) << "layer " << m << " (" << i + 1 << "," << j + 1 << ")";
    for (int j = 0; j < 4; ++j) EXPECT_TRUE(same(cinv(j + 1), x_cinv(sub[j])));
  }
}

// Each column is a mode exp(s gamma z), s = -1 (first half) or +1 (second half):
// the derivative rows must be s gamma times the potential rows, and the last
// row must be (i kx Ax + i ky Ay + dAz/dz) / kappa^2.  This checks every entry
// of the tables against the meaning of the rows.
struct ModeCheck {
  // kappa2 is ks in a layer and k0^2 in the air; col counts from 1. The tolerance scales with the
  // compared values because the division by kappa2 makes row 6 far larger than the others: at 10
  // Hz and 0.02 S/m, ks is about 1.6e-6 i.
  static void six(const CMat<6>& x_t, int col, cplx gamma, double s, cplx ikx, cplx iky, cplx kappa2) {
    const double tol = 1e-13;
    auto near = [&](cplx got, cplx want, const char* what) {
      EXPECT_LE(std::abs(got - want), tol * (std::abs(want) + std::abs(got)) + 1e-300) << what << " col " << col;
    };
    near(x_t(4, col), s * gamma * x_t(1, col), "dAx/dz");
    near(x_t(5, col), s * gamma * x_t(2, col), "dAy/dz");
    near(x_t(6, col), (ikx * x_t(1, col) + iky * x_t(2, col) + s * gamma * x_t(3, col)) / kappa2, "div/kappa2");
  }
  // These modes have no Ax, so the i kx Ax term is absent from the divergence; the rows are Ay,
  // Az, dAy/dz and div/kappa2.
  static void four(const CMat<4>& t, int col, cplx gamma, double s, cplx iky, cplx kappa2) {
    const double tol = 1e-13;
    EXPECT_LE(std::abs(t(3, col) - s * gamma * t(1, col)), tol * std::abs(t(3, col)) + 1e-300) << "col " << col;
    const cplx div = (iky * t(1, col) + s * gamma * t(2, col)) / kappa2;
    EXPECT_LE(std::abs(t(4, col) - div), tol * std::abs(div) + 1e-300) << "col " << col;
  }
};

TEST_F(ModeMatrixTest, ColumnsAreModesOfTheLayer) {
  const WavenumberPair& k = rec.pair;
  const cplx ikx(0.0, k.kx), iky(0.0, k.ky);
  for (std::size_t m = 0; m < rec.layers.size(); ++m) {
    fill_modes(rec, t, cinv, x_t, x_cinv, static_cast<int>(m), 0);
    const cplx ks = earth_test::layer_ks(rec.freq, rec.layers[m].sigma);
    const double lam = rec.layers[m].anisotropy;
    const cplx u = std::sqrt(k.kr2 - ks);
    // With lamda = 1 this reduces to kr^2 - ks, which is u^2; otherwise lamda scales only the ky^2
    // - ks part.
    const cplx v = std::sqrt(k.kx2 + (k.ky2 - ks) / (lam * lam));
    const cplx gx[6] = {u, v, u, u, v, u};
    for (int c = 1; c <= 6; ++c) ModeCheck::six(x_t, c, gx[c - 1], c <= 3 ? -1.0 : 1.0, ikx, iky, ks);
    const cplx g4[4] = {v, u, v, u};
    for (int c = 1; c <= 4; ++c) ModeCheck::four(t, c, g4[c - 1], c <= 2 ? -1.0 : 1.0, iky, ks);
  }
}

TEST_F(ModeMatrixTest, ColumnsAreModesOfTheAir) {
  const WavenumberPair& k = rec.pair;
  const cplx ikx(0.0, k.kx), iky(0.0, k.ky);
  earth_test::fill_air_modes(rec, t, x_t);
  // Here kr is about 3.2e-3 and k0 about 2.1e-7, so u0 is real; every air mode shares it, and
  // there is no separate v.
  const cplx u0 = earth_test::radiating_u0(k.kr2, rec.k0_squared().real());
  // Columns 2 and 3 of x_t and 2 of t are placeholders for incident modes of zero amplitude.
  for (int c : {1, 4, 5, 6}) ModeCheck::six(x_t, c, u0, c <= 3 ? -1.0 : 1.0, ikx, iky, rec.k0_squared());
  for (int c : {1, 3, 4}) ModeCheck::four(t, c, u0, c <= 2 ? -1.0 : 1.0, iky, rec.k0_squared());
}

TEST_F(ModeMatrixTest, ExponentialFactorsFormedOnlyForAPropagatedLayer) {
  const Earth earth = rec.earth();
  const ModeMatrices unfactored[] = {air_mode_matrices(earth, rec.pair), layer_mode_matrices(earth, rec.pair, 1, false),
                                     layer_mode_matrices(earth, rec.pair, 2, false)};
  for (const ModeMatrices& mm : unfactored) {
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(same(mm.y_factors(i), cplx(0.0, 0.0))) << "air " << mm.air;
    for (int i = 1; i <= 6; ++i) EXPECT_TRUE(same(mm.x_factors(i), cplx(0.0, 0.0))) << "air " << mm.air;
  }
  // The same layer as in the list above with only the flag changed, so the factors depend on the
  // request and not on the layer. An exponential held between e^-100 and e^100 cannot be zero,
  // which makes zero a clear sign of "not formed".
  const ModeMatrices layer = layer_mode_matrices(earth, rec.pair, 1, true);
  for (int i = 1; i <= 4; ++i) EXPECT_NE(std::abs(layer.y_factors(i)), 0.0);
}

TEST_F(ModeMatrixTest, ExponentialFactorsCarryTheModesAcrossTheLayer) {
  fill_modes(rec, t, cinv, x_t, x_cinv, 0, 1);
  const WavenumberPair& k = rec.pair;
  const cplx ks = earth_test::layer_ks(rec.freq, 0.02);
  const cplx u = std::sqrt(k.kr2 - ks);
  const cplx v = std::sqrt(k.kx2 + (k.ky2 - ks) / (1.7 * 1.7));
  const double h = 300.0;
  // The factor is exp(-s gamma h): a first-half mode decays downward as exp(-gamma z), so
  // e^(+gamma h) takes its amplitude at the bottom back to the top. Both exponents have real parts
  // just under 1 here, far from the clamp.
  const cplx want[4] = {std::exp(v * h), std::exp(u * h), std::exp(-v * h), std::exp(-u * h)};
  for (int i = 0; i < 4; ++i) EXPECT_LE(std::abs(cinv(i + 1) - want[i]), 1e-13 * std::abs(want[i])) << i + 1;
  const int from4[6] = {2, 1, 2, 4, 3, 4};  // x_cinv = (eu, ev, eu, emu, emv, emu)
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(same(x_cinv(i + 1), cinv(from4[i])));
}

// |ks| is about 0.0395, so u h is about 702 - 702i and v h, with lamda = 2, about half that; both
// real parts exceed 100.
TEST_F(ModeMatrixTest, ThickConductiveLayerClampsTheFactorsAndDropsTheirPhase) {
  set_model(rec, {{5.0, 2.0, 5000.0}, {0.01, 1.0, 0.0}});
  set_frequency(rec, 1000.0);  // |u h| ~ 1e4
  fill_modes(rec, t, cinv, x_t, x_cinv, 0, 1);
  const double big = std::exp(100.0);
  for (int i : {1, 2}) EXPECT_TRUE(same(cinv(i), cplx(big, 0.0)));
  // Expected as the reciprocal of the large factor, since exp(-100.0) may round differently in the
  // last digit.
  for (int i : {3, 4}) EXPECT_TRUE(same(cinv(i), cplx(1.0, 0.0) / cplx(big, 0.0)));
}

TEST_F(ModeMatrixTest, ZeroWavenumberComponentsZeroTheirCouplings) {
  const cplx zero(0.0, 0.0);
  set_pair(rec, 0.0, 2.0e-3);
  fill_modes(rec, t, cinv, x_t, x_cinv, 0, 0);
  // Column 4 has Ax = 1 and s = +1, so its dAx/dz entry is u itself.
  const cplx u = x_t(4, 4);
  for (int c : {1, 4}) {
    const double s = c == 1 ? -1.0 : 1.0;
    EXPECT_TRUE(same(x_t(1, c), cplx(1.0, 0.0)));
    // EXPECT_EQ takes -0 and +0 as equal, so the sign of a vanished coupling does not matter.
    EXPECT_EQ(x_t(2, c), zero);
    EXPECT_EQ(x_t(3, c), zero);
    EXPECT_EQ(x_t(4, c), s * u);
    EXPECT_EQ(x_t(5, c), zero);
    EXPECT_EQ(x_t(6, c), zero);
  }

  // With ky = 0, Ay lives in the v columns alone: rows 2 and 5 vanish in the u columns 1, 3, 4 and
  // 6, and the v columns lose their divergence. In the 4x4 the v columns are 1 and 3.
  set_pair(rec, 2.0e-3, 0.0);
  fill_modes(rec, t, cinv, x_t, x_cinv, 1, 0);
  // i ky/ks, cccyu, cccyuu, cccxy, cccxyu vanish; cccx and cccu stay.
  for (auto [i, j] : {std::pair{6, 2}, {6, 5}, {2, 3}, {2, 6}, {5, 3}, {5, 6}, {2, 1}, {2, 4}, {5, 1}, {5, 4}})
    EXPECT_EQ(x_t(i, j), zero) << "x_t(" << i << "," << j << ")";
  for (auto [i, j] : {std::pair{4, 1}, {4, 3}, {1, 2}, {1, 4}, {3, 2}, {3, 4}})
    EXPECT_EQ(t(i, j), zero) << "t(" << i << "," << j << ")";
  EXPECT_NE(x_t(6, 1), zero);
  EXPECT_NE(x_t(6, 3), zero);
}

TEST_F(ModeMatrixTest, IsotropicLayerHasEqualVerticalWavenumbers) {
  fill_modes(rec, t, cinv, x_t, x_cinv, 2, 1);  // lamda = 1
  // No tolerance is given, although kx2 + (ky2 - ks) / lamda^2 and kr2 - ks could round
  // differently.
  EXPECT_TRUE(same(x_t(5, 5), x_t(4, 4)));  // v == u
  EXPECT_TRUE(same(cinv(1), cinv(2)));
  fill_modes(rec, t, cinv, x_t, x_cinv, 0, 1);  // lamda = 1.7
  EXPECT_NE(x_t(5, 5), x_t(4, 4));
}

// Below k0 the root must be -i sqrt(k0^2 - kr^2), above it the positive real one: ratio 0.3 gives
// about -0.954i k0 and ratio 2 about 1.732 k0.
TEST(AirVerticalWavenumber, RadiatingBranchOnBothSidesOfK0) {
  EarthSample rec;
  set_frequency(rec, 1.0e4);
  const double k0sq = rec.k0_squared().real();
  const double k0 = std::sqrt(k0sq);
  for (double ratio : {1e-6, 0.3, 0.999, 1.001, 2.0, 1e4}) {
    const double kr = ratio * k0;
    const cplx u0 = air_vertical_wavenumber(kr * kr, rec.k0_squared());
    if (ratio < 1.0) {
      EXPECT_EQ(u0.real(), 0.0);
      EXPECT_LT(u0.imag(), 0.0);
      EXPECT_DOUBLE_EQ(u0.imag(), -std::sqrt(k0sq - kr * kr)) << ratio;
    } else {
      EXPECT_EQ(u0.imag(), 0.0);
      EXPECT_DOUBLE_EQ(u0.real(), std::sqrt(kr * kr - k0sq)) << ratio;
    }
  }
  // The limit of a slightly lossy air: the principal root, already in the fourth quadrant.
  const cplx lossy = air_vertical_wavenumber(0.25 * k0sq, cplx(k0sq, 1e-6 * k0sq));
  // The radicand is (-0.75 - 1e-6 i) k0^2, whose principal root is about (5.8e-7 - 0.866i) k0. As
  // the loss goes to zero it tends to the negative imaginary root required above.
  EXPECT_GT(lossy.real(), 0.0);
  EXPECT_LT(lossy.imag(), 0.0);
  EXPECT_NEAR(lossy.imag(), -std::sqrt(0.75 * k0sq), 1e-5 * k0);

  // The air matrices use the same root.
  set_pair(rec, 0.3 * k0, 0.4 * k0);
  // The pair has kr = 0.5 k0, so the matrices are tested where the choice of branch matters,
  // unlike in the fixture, where kr is far above k0.
  CMat<4> t;
  CMat<6> x_t;
  set_model(rec, {{0.01, 1.0, 0.0}});
  earth_test::fill_air_modes(rec, t, x_t);
  const cplx u0 = air_vertical_wavenumber(rec.pair.kr2, rec.k0_squared());
  EXPECT_LT(u0.imag(), 0.0);
  EXPECT_TRUE(same(x_t(4, 4), u0));
  EXPECT_TRUE(same(t(3, 3), u0));
  // Written as a product with the reciprocal, because a direct division could differ in the last
  // bit.
  EXPECT_TRUE(same(x_t(6, 6), u0 * (1.0 / rec.k0_squared())));
}

}  // namespace
}  // namespace csamt
