// The ten spectral kernels and their evaluation at turned-frame wavenumbers.
#include "synthesis/kernels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include "earth/mode_matrices.hpp"
#include "earth/surface_coefficients.hpp"
#include "synthesis/grid_sums.hpp"
#include "synthesis/helpers.hpp"

namespace {

using csamt::cplx;
using csamt::Kernels;
using synthesis_test::max_abs;

std::array<cplx, 10> values(const Kernels& k) {
  return {k.x_kex, k.x_key, k.x_khx, k.x_khy, k.x_khz, k.y_kex, k.y_key, k.y_khx, k.y_khy, k.y_khz};
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_kernels(const Kernels& a, const Kernels& b) {
  const auto va = values(a), vb = values(b);
  for (std::size_t n = 0; n < va.size(); ++n) {
    if (!same_bits(va[n].real(), vb[n].real()) || !same_bits(va[n].imag(), vb[n].imag())) return false;
  }
  return true;
}

// The turned frame maps (pkx, pky) to kx = cos45 (pkx - pky), ky = cos45 (pkx + pky):
// at (1, 1) the pair (0, sqrt 2), at (1, -1) the pair (sqrt 2, 0).
TEST(TurnedFrameKernels, AreTheKernelsAtTheTurnedBackPair) {
  const csamt::Earth earth(synthesis_test::example_model(), 10.0);
  const double root2 = 1.4142135623730951;
  const struct { double pkx, pky, kx, ky; } cases[] = {{1.0, 1.0, 0.0, root2}, {1.0, -1.0, root2, 0.0}};
  for (const auto& c : cases) {
    EXPECT_TRUE(
        same_kernels(csamt::turned_frame_kernels(earth, c.pkx, c.pky), csamt::spectral_kernels(earth, c.kx, c.ky)))
        << "(" << c.pkx << ", " << c.pky << ")";
  }
  // The comparison tells the two pairs apart.
  EXPECT_FALSE(same_kernels(csamt::turned_frame_kernels(earth, 1.0, -1.0), csamt::spectral_kernels(earth, 0.0, root2)));
}

// The kernels depend on the earth and the pair only: evaluations at other pairs,
// of another earth, in between or on other threads change nothing.
TEST(SpectralKernels, DependOnTheEarthAndThePairOnly) {
  const csamt::Earth earth(synthesis_test::example_model(), 10.0);
  const csamt::Earth other(synthesis_test::model({{1.0, 0.5, 7.0}, {1e-3, 2.0, 0.0}}), 1e3);
  const double pairs[][2] = {{1e-4, 3e-3}, {2e-2, 1e-5}, {0.3, 0.7}};
  std::vector<Kernels> first;
  for (const auto& p : pairs) first.push_back(csamt::spectral_kernels(earth, p[0], p[1]));
  std::vector<Kernels> again(3);
  std::thread t([&] {
    for (int n = 2; n >= 0; --n) {
      (void)csamt::spectral_kernels(other, pairs[n][1], pairs[n][0]);
      again[static_cast<std::size_t>(n)] = csamt::spectral_kernels(earth, pairs[n][0], pairs[n][1]);
    }
  });
  for (int n = 0; n < 3; ++n) (void)csamt::spectral_kernels(other, pairs[n][0], pairs[n][1]);
  t.join();
  for (std::size_t n = 0; n < 3; ++n) EXPECT_TRUE(same_kernels(first[n], again[n])) << "pair " << n;
}

// Negating both turned wavenumbers negates kx and ky: the even-even and odd-odd
// kernels stay, the Hz kernels (even-odd and odd-even) change sign.  The
// layered-earth response keeps these parities exactly, bit for bit, which is what
// lets the turned frame evaluate two of its four sign combinations.  On the
// wavenumber axes (pkx = +-pky, so kx or ky is zero in both samples) the parity
// holds in value; only the sign of a zero may differ, which no sum sees.
struct ParityCase {
  const char* name;
  std::vector<std::vector<csamt::Layer>> models;
  std::vector<double> freqs;
  std::vector<std::pair<double, double>> pairs;  // (pkx, pky)
  bool bit_for_bit;                              // else equal in value
};

void PrintTo(const ParityCase& c, std::ostream* os) { *os << c.name; }

std::vector<ParityCase> parity_cases() {
  ParityCase off{"OffTheAxesBitForBit",
                 {synthesis_test::example_model(), synthesis_test::half_space(0.01, 1.5),
                  synthesis_test::model({{0.3, 2.0, 20.0}, {0.001, 0.7, 150.0}, {0.05, 1.2, 40.0}, {1.0, 1.0, 0.0}})},
                 {1e4, 10.0, 1e-4},
                 {},
                 true};
  for (double pkx = 1.3e-9; pkx < 3e2; pkx *= 4.7) {
    for (double pky = 2.1e-9; pky < 3e2; pky *= 3.9) {
      for (double sy : {1.0, -1.0}) off.pairs.emplace_back(pkx, sy * pky);
    }
  }
  ParityCase on{"OnTheAxesInValue",
                {synthesis_test::example_model(), synthesis_test::half_space(0.01, 1.5)},
                {1e4, 1.0, 1e-4},
                {},
                false};
  for (double p = 1e-9; p < 3e3; p *= 1.2589254117941673) {
    for (double s : {1.0, -1.0}) on.pairs.emplace_back(p, s * p);
  }
  return {off, on};
}

class JointParity : public ::testing::TestWithParam<ParityCase> {};

TEST_P(JointParity, OfTheTurnedFrameKernels) {
  const ParityCase& c = GetParam();
  ASSERT_GT(c.pairs.size() * c.models.size() * c.freqs.size(), 1000u);
  for (const auto& m : c.models) {
    for (double f : c.freqs) {
      const csamt::Earth rec(m, f);
      for (const auto& [pkx, pky] : c.pairs) {
        const auto va = values(csamt::grid::opposite_pair(csamt::turned_frame_kernels(rec, pkx, pky)));
        const auto vb = values(csamt::turned_frame_kernels(rec, -pkx, -pky));
        for (std::size_t n = 0; n < va.size(); ++n) {
          const bool same = c.bit_for_bit
                                ? same_bits(va[n].real(), vb[n].real()) && same_bits(va[n].imag(), vb[n].imag())
                                : va[n] == vb[n];
          ASSERT_TRUE(same) << synthesis_test::component_names[n] << " at (" << pkx << ", " << pky << "), f = " << f
                            << ": " << va[n] << " vs " << vb[n];
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(TurnedFrameKernels, JointParity, ::testing::ValuesIn(parity_cases()),
                         [](const ::testing::TestParamInfo<ParityCase>& info) { return std::string(info.param.name); });

// On the axes of the wavenumber plane the kernels odd in that wavenumber vanish:
// at kx = 0 (pkx = pky) the x-odd ones, x_key, y_kex, x_khx, y_khy and y_khz; at
// ky = 0 (pkx = -pky) the y-odd ones, the same but x_khz in place of y_khz.
TEST(TurnedFrameKernels, OddKernelsVanishOnTheWavenumberAxes) {
  const csamt::Earth rec(synthesis_test::example_model(), 1.0);
  const struct {
    const char* axis;
    double pky_sign;
    cplx Kernels::*odd_hz;   // the vertical-field kernel odd in the zero wavenumber
    cplx Kernels::*even_hz;  // the other one
  } axes[] = {{"kx = 0", 1.0, &Kernels::y_khz, &Kernels::x_khz}, {"ky = 0", -1.0, &Kernels::x_khz, &Kernels::y_khz}};
  for (const auto& a : axes) {
    for (double p : {1e-6, 1e-3, 0.7}) {
      SCOPED_TRACE(::testing::Message() << a.axis << ", p = " << p);
      const double pky = a.pky_sign * p;
      ASSERT_EQ(a.pky_sign > 0 ? csamt::cos45 * (p - pky) : csamt::cos45 * (p + pky), 0.0);
      const Kernels k = csamt::turned_frame_kernels(rec, p, pky);
      const double e = max_abs({k.x_kex, k.y_key});
      const double h = max_abs({k.x_khy, k.y_khx, k.*a.even_hz});
      EXPECT_LE(std::abs(k.x_key), 1e-12 * e);
      EXPECT_LE(std::abs(k.y_kex), 1e-12 * e);
      EXPECT_LE(std::abs(k.x_khx), 1e-12 * h);
      EXPECT_LE(std::abs(k.y_khy), 1e-12 * h);
      EXPECT_LE(std::abs(k.*a.odd_hz), 1e-12 * h);
    }
  }
}

// Where the air-side divergence i kx Ax + i ky Ay + dAz/dz keeps its digits (high
// frequency, moderate wavenumbers), the electric kernels built from the
// earth-side divergence equal k0^2 A + i k D with D formed in the air.
TEST(Kernels, EarthSideDivergenceMatchesAirSideAtHighFrequency) {
  const csamt::Earth rec(synthesis_test::example_model(), 1e4);
  for (double kx : {3e-4, 2e-3, 1e-2}) {
    for (double ky : {5e-4, 4e-3}) {
      const csamt::WavenumberPair b = csamt::wavenumber_pair(kx, ky);
      const cplx u0 = csamt::air_vertical_wavenumber(b.kr2, rec.k0_squared());
      const csamt::SurfaceCoefficients c = csamt::surface_coefficients(rec, b);
      const Kernels k = csamt::spectral_kernels(rec, kx, ky);

      const cplx ikx(0.0, kx), iky(0.0, ky), k0s = rec.k0_squared();
      const cplx dx = ikx * (c.ap + c.x_axn) + iky * c.x_ayn + u0 * c.x_azn;
      const cplx dy = iky * (c.ap + c.y_ayn) + u0 * c.y_azn;
      const cplx x_ex = k0s * (c.ap + c.x_axn) + ikx * dx;
      const cplx x_ey = k0s * c.x_ayn + iky * dx;
      const cplx y_ex = ikx * dy;
      const cplx y_ey = k0s * (c.ap + c.y_ayn) + iky * dy;
      const double ex = max_abs({x_ex, x_ey});
      const double ey = max_abs({y_ex, y_ey});
      SCOPED_TRACE(::testing::Message() << "kx " << kx << " ky " << ky);
      EXPECT_LE(std::abs(k.x_kex - x_ex), 1e-5 * ex);
      EXPECT_LE(std::abs(k.x_key - x_ey), 1e-5 * ex);
      EXPECT_LE(std::abs(k.y_kex - y_ex), 1e-5 * ey);
      EXPECT_LE(std::abs(k.y_key - y_ey), 1e-5 * ey);
    }
  }
}

}  // namespace
