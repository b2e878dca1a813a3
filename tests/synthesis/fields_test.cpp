// Surface fields of the two dipoles from the layered earth: symmetries, closed
// forms over a half-space, the plane-wave limit, and the two integrations
// against each other.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "csamt1d/csamt1d.hpp"
#include "synthesis/closed_forms.hpp"
#include "synthesis/fields.hpp"
#include "synthesis/grid_sums.hpp"
#include "synthesis/helpers.hpp"

namespace {

using csamt::cplx;
using csamt::Fields;
using csamt::GridFrame;
using synthesis_test::component_names;
using synthesis_test::components;
using synthesis_test::max_abs;

Fields fields(const std::vector<csamt::Layer>& m, double freq, double x, double y) {
  return csamt::integrate(csamt::Earth(m, freq), x, y);
}

Fields fields(const std::vector<csamt::Layer>& m, double freq, double x, double y, GridFrame how) {
  return csamt::integrate(csamt::Earth(m, freq), x, y, how);
}

// Replacing x by -x (or y by -y) changes exactly the sign of the components odd
// in that coordinate, bit for bit: the sums see only |x| and |y|.
TEST(Fields, MirrorSymmetryIsExact) {
  const auto m = synthesis_test::example_model();
  const double x = 800.0, y = 1300.0, f = 1.0;
  const auto base = components(fields(m, f, x, y));
  // Signs under x -> -x and under y -> -y, in the order x_ex .. y_hz.
  const int flip_x[10] = {+1, -1, -1, +1, +1, -1, +1, +1, -1, -1};
  const int flip_y[10] = {+1, -1, -1, +1, -1, -1, +1, +1, -1, +1};
  const auto mx = components(fields(m, f, -x, y));
  const auto my = components(fields(m, f, x, -y));
  const auto mxy = components(fields(m, f, -x, -y));
  for (std::size_t n = 0; n < 10; ++n) {
    EXPECT_EQ(mx[n], static_cast<double>(flip_x[n]) * base[n]) << component_names[n];
    EXPECT_EQ(my[n], static_cast<double>(flip_y[n]) * base[n]) << component_names[n];
    EXPECT_EQ(mxy[n], static_cast<double>(flip_x[n] * flip_y[n]) * base[n]) << component_names[n];
  }
}

// Quasi-static closed forms of a uniform half-space of 0.01 S/m at (1000, 1000)
// m: Ex, Ey within 1e-3 of the dipole's largest electric field, Hz within 1e-3
// of its largest magnetic field, from 100 Hz down to 1e-4 Hz.  The low
// frequencies are where forming the divergence from the air side fails.
TEST(Fields, HalfSpaceMatchesClosedForms) {
  const double sigma = 0.01, x = 1000.0, y = 1000.0;
  const auto m = synthesis_test::half_space(sigma);
  double worst = 0.0;
  for (double f = 100.0; f > 0.5e-4; f /= 10.0) {
    const Fields p = fields(m, f, x, y);
    const closed_form::Surface cx = closed_form::x_dipole(sigma, f, x, y);
    const closed_form::Surface cy = closed_form::y_dipole(sigma, f, x, y);
    struct Dipole {
      const csamt::DipoleFields& p;
      const closed_form::Surface& c;
      const char* name;
    };
    for (const Dipole& d : {Dipole{p.x, cx, "x"}, Dipole{p.y, cy, "y"}}) {
      const double e = max_abs({d.c.ex, d.c.ey});
      const double h = max_abs({d.p.hx, d.p.hy, d.c.hz});
      const double err[3] = {std::abs(d.p.ex - d.c.ex) / e, std::abs(d.p.ey - d.c.ey) / e,
                             std::abs(d.p.hz - d.c.hz) / h};
      for (int n = 0; n < 3; ++n) {
        EXPECT_LT(err[n], 1e-3) << d.name << "-dipole " << "E_x E_y H_z"[2 * n] << " at f = " << f;
        worst = std::max(worst, err[n]);
      }
    }
  }
  std::printf("half-space closed forms at (1000, 1000): worst relative difference %.3g\n", worst);
}

// Cagniard resistivities |Z|^2 / (omega mu0) of the two off-diagonal elements,
// from the exact 2 x 2 solve of the two-source system.
struct Apparent {
  double rho_xy, rho_yx;
  double phase_xy, phase_yx;  // degrees
};

Apparent apparent(const Fields& f, double freq) {
  const cplx det = f.x.hx * f.y.hy - f.x.hy * f.y.hx;
  const cplx zxy = (f.x.hx * f.y.ex - f.y.hx * f.x.ex) / det;
  const cplx zyx = (f.x.ey * f.y.hy - f.x.hy * f.y.ey) / det;
  const double omega_mu0 = 2.0 * csamt1d::pi * freq * csamt1d::mu0;
  const double deg = 180.0 / csamt1d::pi;
  return {std::norm(zxy) / omega_mu0, std::norm(zyx) / omega_mu0, std::arg(zxy) * deg, std::arg(zyx) * deg};
}

// Far from the source the impedance is that of a plane wave on the earth under
// the point: 1/sigma_x for Zxy and 1/sigma_y = lamda^2/sigmat for Zyx, with the
// phases -45 and 135 degrees of exp(-i omega t).
TEST(Fields, PlaneWaveLimitAtTenKilohertz) {
  struct Case {
    double lamda, rho_xy, rho_yx;
  };
  for (const Case& c : {Case{1.0, 100.0, 100.0}, Case{1.5, 100.0, 225.0}}) {
    const Apparent a = apparent(fields(synthesis_test::half_space(0.01, c.lamda), 1e4, 1000.0, 1000.0), 1e4);
    EXPECT_NEAR(a.rho_xy, c.rho_xy, 0.02 * c.rho_xy) << "lamda " << c.lamda;
    EXPECT_NEAR(a.rho_yx, c.rho_yx, 0.02 * c.rho_yx) << "lamda " << c.lamda;
    EXPECT_NEAR(a.phase_xy, -45.0, 1.0) << "lamda " << c.lamda;
    EXPECT_NEAR(a.phase_yx, 135.0, 1.0) << "lamda " << c.lamda;
    std::printf("plane-wave limit, lamda %.1f: rho_xy %.4f (%.0f), rho_yx %.4f (%.0f), phases %.3f, %.3f deg\n",
                c.lamda, a.rho_xy, c.rho_xy, a.rho_yx, c.rho_yx, a.phase_xy, a.phase_yx);
  }
}

// On an axis the mirror in that axis makes five components vanish; the turned
// frame leaves them as rounding residue far below the other five.
TEST(Fields, ComponentsOddAcrossAnAxisVanishOnIt) {
  const auto m = synthesis_test::example_model();
  struct Case {
    double x, y;
    std::array<bool, 10> vanish;  // x_ex .. y_hz
  };
  const Case cases[] = {
      {1.3, 0.0, {false, true, true, false, true, true, false, false, true, false}},
      {0.0, 1.3, {false, true, true, false, false, true, false, false, true, true}},
      {1500.0, 0.0, {false, true, true, false, true, true, false, false, true, false}},
  };
  double worst = 0.0;
  for (const Case& c : cases) {
    for (double f : {1e3, 1.0, 1e-3}) {
      ASSERT_EQ(csamt::choose_frame(c.x, c.y), GridFrame::turned);
      const auto v = components(fields(m, f, c.x, c.y));
      double e = 0.0, h = 0.0;  // largest non-vanishing electric and magnetic values
      for (std::size_t n = 0; n < 10; ++n) {
        if (c.vanish[n]) continue;
        (n % 5 < 2 ? e : h) = std::max(n % 5 < 2 ? e : h, std::abs(v[n]));
      }
      for (std::size_t n = 0; n < 10; ++n) {
        if (!c.vanish[n]) continue;
        const double scale = n % 5 < 2 ? e : h;
        EXPECT_LT(std::abs(v[n]), 1e-12 * scale)
            << component_names[n] << " at (" << c.x << ", " << c.y << "), f = " << f;
        worst = std::max(worst, std::abs(v[n]) / scale);
      }
    }
  }
  std::printf("components vanishing on an axis: at most %.3g of the others\n", worst);
}

// Where both integrations apply they agree to the accuracy of the filters, not
// to rounding.  The separable sums lose accuracy as the two offsets of their frame
// grow apart: the direct sums at |x|/|y| = 5 to 7 are off by up to 5e-3 of the
// largest field (Ey of the y-directed dipole), the turned frame by about 3e-4.
// A point on a diagonal (|x| = |y|) has py or px zero and cannot be turned.
TEST(Fields, TurnedFrameAgreesWithDirect) {
  const auto m = synthesis_test::example_model();
  const double pts[][2] = {{1.0, 0.2}, {1000.0, 400.0}, {2000.0, 300.0}};
  for (const auto& p : pts) {
    double worst = 0.0;
    for (double f : {1e3, 1.0, 1e-3}) {
      const Fields d = fields(m, f, p[0], p[1], GridFrame::direct);
      const Fields r = fields(m, f, p[0], p[1], GridFrame::turned);
      const auto vd = components(d);
      const auto vr = components(r);
      const double scale[4] = {max_abs({d.x.ex, d.x.ey}), max_abs({d.x.hx, d.x.hy, d.x.hz}),
                               max_abs({d.y.ex, d.y.ey}), max_abs({d.y.hx, d.y.hy, d.y.hz})};
      for (std::size_t n = 0; n < 10; ++n) {
        const double s = scale[(n / 5) * 2 + (n % 5 < 2 ? 0 : 1)];
        const double err = std::abs(vd[n] - vr[n]) / s;
        EXPECT_LT(err, 6e-3) << component_names[n] << " at (" << p[0] << ", " << p[1] << "), f = " << f;
        worst = std::max(worst, err);
      }
    }
    std::printf("direct against turned frame at (%g, %g): worst difference %.3g of the dipole's largest field\n",
                p[0], p[1], worst);
  }
}

// On the x axis over a half-space the five non-vanishing components include
// three closed forms: Ex of the x-directed dipole, Ey and Hz of the y-directed.
TEST(Fields, HalfSpaceOnTheAxisMatchesClosedForms) {
  const double sigma = 0.01, x = 1000.0;
  const auto m = synthesis_test::half_space(sigma);
  double worst = 0.0;
  for (double f = 1.0; f > 0.5e-4; f /= 10.0) {
    const Fields p = fields(m, f, x, 0.0);
    const closed_form::Surface cx = closed_form::x_dipole(sigma, f, x, 0.0);
    const closed_form::Surface cy = closed_form::y_dipole(sigma, f, x, 0.0);
    const double err[3] = {std::abs(p.x.ex / cx.ex - 1.0), std::abs(p.y.ey / cy.ey - 1.0),
                           std::abs(p.y.hz / cy.hz - 1.0)};
    for (int n = 0; n < 3; ++n) {
      EXPECT_LT(err[n], 5e-3) << (n == 0 ? "x_ex" : n == 1 ? "y_ey" : "y_hz") << " at f = " << f;
      worst = std::max(worst, err[n]);
    }
  }
  std::printf("half-space closed forms on the x axis: worst relative difference %.3g\n", worst);
}

// The turned frame's two parity-derived sign combinations against four full
// evaluations of the layered earth: the same sums, bit for bit.
TEST(Fields, TurnedFrameParityPairsMatchFourEvaluations) {
  const std::vector<csamt::Layer> models[] = {synthesis_test::example_model(), synthesis_test::half_space(0.01, 1.5)};
  const double pts[][2] = {{1.3, 0.0}, {2000.0, 300.0}};
  for (const auto& m : models) {
    for (const auto& p : pts) {
      const csamt::Earth earth(m, 3.0);
      const csamt::grid::TurnedFrameSampler sampler{earth, nullptr};
      const Fields four = csamt::grid::turned_sums(p[0], p[1], csamt::grid::FourSamples<decltype(sampler)>{sampler});
      const Fields two = csamt::grid::turned_sums(p[0], p[1], csamt::grid::ParitySamples<decltype(sampler)>{sampler});
      const auto a = components(four);
      const auto b = components(two);
      for (std::size_t n = 0; n < 10; ++n) {
        EXPECT_EQ(a[n].real(), b[n].real()) << component_names[n];
        EXPECT_EQ(a[n].imag(), b[n].imag()) << component_names[n];
      }
    }
  }
}

TEST(Fields, ForcedFrameRefusesAPointItCannotTake) {
  const csamt::Earth earth(synthesis_test::example_model(), 1.0);
  EXPECT_THROW((void)csamt::integrate(earth, 5.0, 0.0, GridFrame::direct), csamt1d::IntegrationError);
  EXPECT_THROW((void)csamt::integrate(earth, 3.0, 3.0, GridFrame::turned), csamt1d::IntegrationError);
  EXPECT_THROW((void)csamt::integrate(earth, 3.0, -3.0, GridFrame::turned), csamt1d::IntegrationError);
}

// With division by zero, invalid operation, overflow and underflow trapped, the
// whole sweep of the example model integrates without a trap, at the program's
// point and at points of the turned frame.
TEST(FieldsDeathTest, SweepRunsUnderFloatingPointTraps) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW);
        const auto m = synthesis_test::example_model();
        for (double f = 1e4; f > 0.5e-4; f /= 10.0) {
          for (const auto& p : {std::array<double, 2>{1000.0, 1000.0}, std::array<double, 2>{1.3, 0.0},
                                std::array<double, 2>{0.0, -2000.0}}) {
            const Fields out = csamt::integrate(csamt::Earth(m, f), p[0], p[1]);
            (void)out;
          }
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
