// The tensor from two sources, scalar CSAMT, rotation, the determinant
// impedance, the phase tensor and the induction arrows: checked against
// constructions whose answer is known (a tensor built in its principal axes,
// sources of any polarisation at one place) and against the library's unit
// dipoles.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "csamt1d/csamt1d.hpp"
#include "response/invariants.hpp"
#include "response/rotation.hpp"
#include "response/scalar_csamt.hpp"
#include "response/source_tensor.hpp"
#include "sources/halfspace_dipole.hpp"
#include "sources/source_field.hpp"

namespace {

using csamt1d::cplx;
using csamt1d::DipoleFields;
using csamt1d::Tensor;
using namespace csamt::response;
using ::testing::HasSubstr;

constexpr double deg = csamt1d::pi / 180.0;

double tensor_diff(const Tensor& a, const Tensor& b) {
  return std::max(
             {std::abs(a.zxx - b.zxx), std::abs(a.zxy - b.zxy), std::abs(a.zyx - b.zyx), std::abs(a.zyy - b.zyy)}) /
         (std::abs(b.zxy) + std::abs(b.zyx));
}
double tipper_diff(const Tensor& a, const Tensor& b) {
  return std::max(std::abs(a.a - b.a), std::abs(a.b - b.b)) / (std::abs(b.a) + std::abs(b.b));
}

DipoleFields combine(const csamt1d::Fields& u, double c, double s) {
  return {c * u.x.ex + s * u.y.ex, c * u.x.ey + s * u.y.ey, c * u.x.hx + s * u.y.hx, c * u.x.hy + s * u.y.hy,
          c * u.x.hz + s * u.y.hz};
}

// A general tensor with no symmetry, and a tipper.
const Tensor general{{0.02, -0.01}, {0.3, -0.25}, {-0.2, 0.28}, {-0.05, 0.03}, {0.11, -0.04}, {-0.07, 0.09}};

// A 2-D tensor in its principal axes (x along strike): Zxy and Zyx with the
// given exp(+i omega t) phases, in this program's exp(-i omega t) convention.
Tensor two_d(double phase_xy_deg, double phase_yx_deg) {
  const cplx zxy = std::conj(std::polar(1.0, phase_xy_deg * deg));
  const cplx zyx = std::conj(std::polar(0.6, (phase_yx_deg - 180.0) * deg));
  return {0.0, zxy, zyx, 0.0, 0.0, 0.0};
}

// Any two non-parallel sources at the same place give the same tensor: the
// earth's response does not depend on the source's polarisation.
TEST(SourceTensor, IndependentOfThePolarisationOfTheTwoSources) {
  const csamt_test::HalfSpaceDipole hs{0.02, 3.0};
  const csamt1d::Fields u = hs(2500.0, -1800.0);
  const Tensor ref = tensor_from_sources(u.x, u.y).tensor;
  for (auto [a1, a2] : {std::pair{30.0, 100.0}, {-80.0, 170.0}, {45.0, 44.0}}) {
    const DipoleFields s1 = combine(u, std::cos(a1 * deg), std::sin(a1 * deg));
    const DipoleFields s2 = combine(u, 3.0 * std::cos(a2 * deg), 3.0 * std::sin(a2 * deg));
    const SourceTensor st = tensor_from_sources(s1, s2);
    EXPECT_LT(tensor_diff(st.tensor, ref), 1e-11 / st.sine) << a1 << ", " << a2;
    EXPECT_LT(tipper_diff(st.tensor, ref), 1e-11 / st.sine) << a1 << ", " << a2;
    // Both sources satisfy E = Z H and Hz = T H.
    for (const DipoleFields* s : {&s1, &s2}) {
      EXPECT_LT(std::abs(st.tensor.zxx * s->hx + st.tensor.zxy * s->hy - s->ex), 1e-12 * std::abs(s->ex));
      EXPECT_LT(std::abs(st.tensor.a * s->hx + st.tensor.b * s->hy - s->hz), 1e-12 * std::abs(s->hz));
    }
  }
}

// Over the layered earth, two short perpendicular wires at the origin give the
// tensor of csamt1d's unit dipoles.
TEST(SourceTensor, TwoShortPerpendicularWiresGiveTheUnitDipolesTensor) {
  const csamt1d::Model model({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
  const double x = 1800.0, y = 2600.0, f = 10.0;
  const csamt::sources::UnitDipoleFields unit = [&](double dx, double dy) { return csamt1d::fields(model, dx, dy, f); };
  const auto w1 = csamt::sources::source_field(csamt::sources::GroundedWire{-1.0, 0.0, 1.0, 0.0, 5.0}, x, y, unit);
  const auto w2 = csamt::sources::source_field(csamt::sources::GroundedWire{0.0, -1.0, 0.0, 1.0, 5.0}, x, y, unit);
  const Tensor wires = tensor_from_sources(w1.f, w2.f).tensor;
  const Tensor dipoles = csamt1d::tensor(model, x, y, f);
  EXPECT_LT(tensor_diff(wires, dipoles), 1e-6);
  EXPECT_LT(tipper_diff(wires, dipoles), 1e-6);
}

TEST(SourceTensor, ParallelSourcesAreRefused) {
  const csamt_test::HalfSpaceDipole hs{0.01, 1.0};
  const csamt1d::Fields u = hs(3000.0, 1000.0);
  const DipoleFields s1 = combine(u, 0.6, 0.8);
  const DipoleFields s2 = combine(u, -1.2, -1.6);  // the same direction, reversed and stronger
  try {
    tensor_from_sources(s1, s2);
    FAIL() << "parallel sources gave a tensor";
  } catch (const SingularSourcesError& e) {
    EXPECT_LT(e.sine(), 1e-12);
    EXPECT_THAT(e.what(), HasSubstr("parallel"));
  }
  EXPECT_GT(source_sine(u.x, u.y), 0.1);  // the two unit dipoles' fields there are far from parallel
}

// The sine of the angle between two horizontal magnetic field vectors, |det H| /
// (|h1| |h2|), against fields whose angle is known: real directions at angles a
// and b with any lengths and any complex phases give |sin(b - a)|; a circularly
// polarised field (1, i) against a linear one (1, 0) gives 1/sqrt(2); a source
// with no horizontal magnetic field gives 0.  The vertical and electric fields
// take no part.
TEST(SourceTensor, SourceSineIsTheSineOfTheAngleBetweenTheMagneticFields) {
  struct Case {
    double a_deg, b_deg;      // directions of the two fields
    double len1, len2;        // their lengths, A/m
    double ph1_deg, ph2_deg;  // their complex phases
  };
  const Case cases[] = {
      {0.0, 90.0, 1.0, 1.0, 0.0, 0.0},         // perpendicular: 1
      {10.0, 40.0, 1.0, 1.0, 0.0, 0.0},        // 1/2
      {-35.0, 25.0, 3e-9, 7e-4, 0.0, 0.0},     // sqrt(3)/2, lengths far from 1
      {20.0, 200.0, 2.0, 5.0, 0.0, 0.0},       // antiparallel: 0
      {15.0, 120.0, 0.4, 2.5, 70.0, -130.0},   // sin 105 deg, phases that make det H complex
      {80.0, 80.001, 1.0, 1.0, 33.0, 33.0},    // nearly parallel: sin(1e-3 deg)
      {170.0, -60.0, 1e-3, 1.0, 90.0, 180.0},  // sin 130 deg
  };
  for (const Case& c : cases) {
    const auto field = [](double dir_deg, double len, double ph_deg) {
      const cplx p = std::polar(len, ph_deg * deg);
      return DipoleFields{cplx(1.0, 2.0), cplx(-3.0, 0.5), p * std::cos(dir_deg * deg), p * std::sin(dir_deg * deg),
                          cplx(4.0, -1.0)};
    };
    const DipoleFields h1 = field(c.a_deg, c.len1, c.ph1_deg), h2 = field(c.b_deg, c.len2, c.ph2_deg);
    const double want = std::fabs(std::sin((c.b_deg - c.a_deg) * deg));
    EXPECT_NEAR(source_sine(h1, h2), want, 1e-14) << c.a_deg << ", " << c.b_deg;
    EXPECT_NEAR(source_sine(h2, h1), want, 1e-14) << c.a_deg << ", " << c.b_deg;
  }
  const DipoleFields circular{0.0, 0.0, cplx(1.0, 0.0), cplx(0.0, 1.0), 0.0};
  const DipoleFields linear{0.0, 0.0, cplx(2.0, 0.0), 0.0, 0.0};
  EXPECT_NEAR(source_sine(circular, linear), 1.0 / std::sqrt(2.0), 1e-15);
  const DipoleFields no_h{cplx(1.0, 0.0), cplx(1.0, 0.0), 0.0, 0.0, cplx(1.0, 0.0)};
  EXPECT_EQ(source_sine(no_h, linear), 0.0);
  EXPECT_EQ(source_sine(linear, no_h), 0.0);
}

TEST(ScalarCsamt, ElectricFieldAlongTheSourceOverMagneticFieldAcross) {
  // A uniform half-space far from the source: the plane-wave impedance for
  // any azimuth of the dipole, phase -45 degrees in the Zxy quadrant.
  const double sigma = 0.01, f = 100.0;
  const csamt1d::Model model({{sigma, 1.0, 0.0}});
  for (double az : {0.0, 90.0, 210.0}) {
    const csamt1d::Fields u = csamt1d::fields(model, 9000.0 * std::cos((az + 90.0) * deg) + 1.0,
                                              9000.0 * std::sin((az + 90.0) * deg) + 2.0, f);
    const DipoleFields d = combine(u, std::cos(az * deg), std::sin(az * deg));
    const ScalarCsamt s = scalar_csamt(d, az, f);
    EXPECT_NEAR(s.rho_a, 1.0 / sigma, 0.02 / sigma) << az;
    EXPECT_NEAR(s.phase_deg, -45.0, 1.0) << az;
  }
  EXPECT_THROW(scalar_csamt(DipoleFields{1.0, 0.0, 0.0, 0.0, 0.0}, 0.0, 1.0), std::domain_error);
}

TEST(Rotation, QuarterTurnsAreExactAndTurnsCompose) {
  const Tensor q = rotate(general, 90.0);
  EXPECT_EQ(q.zxx, general.zyy);
  EXPECT_EQ(q.zxy, -general.zyx);
  EXPECT_EQ(q.zyx, -general.zxy);
  EXPECT_EQ(q.zyy, general.zxx);
  EXPECT_EQ(q.a, general.b);
  EXPECT_EQ(q.b, -general.a);
  const Tensor back = rotate(rotate(general, 37.0), -37.0);
  EXPECT_LT(tensor_diff(back, general), 1e-15);
  EXPECT_LT(tensor_diff(rotate(rotate(general, 20.0), 50.0), rotate(general, 70.0)), 1e-15);
  // The rotated tensor maps the rotated H to the rotated E.
  const cplx hx{0.3, 0.1}, hy{-0.2, 0.5};
  const double th = 25.0, c = std::cos(th * deg), s = std::sin(th * deg);
  const cplx ex = general.zxx * hx + general.zxy * hy, ey = general.zyx * hx + general.zyy * hy;
  const Tensor r = rotate(general, th);
  const cplx hx2 = c * hx + s * hy, hy2 = -s * hx + c * hy;
  EXPECT_LT(std::abs(r.zxx * hx2 + r.zxy * hy2 - (c * ex + s * ey)), 1e-15);
  EXPECT_LT(std::abs(r.zyx * hx2 + r.zyy * hy2 - (-s * ex + c * ey)), 1e-15);
}

TEST(Invariants, DeterminantPhaseTensorAndArrowsUnderRotation) {
  const double f = 10.0;
  const DeterminantImpedance d0 = determinant_impedance(general, f);
  const PhaseTensor p0 = phase_tensor(general);
  const InductionArrows a0 = induction_arrows(general);
  ASSERT_TRUE(p0.defined);
  for (double th : {15.0, 90.0, -120.0, 233.0}) {
    const Tensor r = rotate(general, th);
    const DeterminantImpedance d = determinant_impedance(r, f);
    EXPECT_LT(std::abs(d.z - d0.z), 1e-14) << th;
    EXPECT_NEAR(d.rho_a, d0.rho_a, 1e-12 * d0.rho_a);
    const PhaseTensor p = phase_tensor(r);
    EXPECT_NEAR(p.phi_max, p0.phi_max, 1e-12) << th;
    EXPECT_NEAR(p.phi_min, p0.phi_min, 1e-12) << th;
    EXPECT_NEAR(p.beta_deg, p0.beta_deg, 1e-10) << th;
    EXPECT_NEAR(p.p11 * p.p22 - p.p12 * p.p21, p0.p11 * p0.p22 - p0.p12 * p0.p21, 1e-12) << th;
    // The strike is a direction in the ground: read in turned axes it is th less.
    EXPECT_NEAR(std::remainder(p.strike_deg - (p0.strike_deg - th), 180.0), 0.0, 1e-9) << th;
    const InductionArrows a = induction_arrows(r);
    EXPECT_NEAR(a.magnitude, a0.magnitude, 1e-15);
    EXPECT_NEAR(a.real_length, a0.real_length, 1e-15);
    EXPECT_NEAR(a.imag_length, a0.imag_length, 1e-15);
    EXPECT_NEAR(std::remainder(a.real_azimuth_deg - (a0.real_azimuth_deg - th), 360.0), 0.0, 1e-9);
  }
  // Over a 1-D earth the determinant impedance is Zxy.
  const Tensor one_d{0.0, {1.0, -1.0}, {-1.0, 1.0}, 0.0, 0.0, 0.0};
  EXPECT_LT(std::abs(determinant_impedance(one_d, f).z - one_d.zxy), 1e-15);
  EXPECT_NEAR(determinant_impedance(one_d, f).phase_deg, -45.0, 1e-12);
}

// A 2-D tensor with principal phases 62 and 35 degrees, strike at 25 degrees:
// built in its own axes, read in the survey's.  The phase tensor recovers
// tan 62, tan 35, no skew and the strike (modulo the 90-degree ambiguity).
TEST(PhaseTensor, RecoversTheStrikeAndPrincipalPhasesOfATwoDimensionalTensor) {
  for (double strike : {25.0, -40.0, 0.0}) {
    const Tensor principal = two_d(35.0, 62.0);
    const Tensor survey = rotate(principal, -strike);  // axes turned back from the strike frame
    const PhaseTensor p = phase_tensor(survey);
    ASSERT_TRUE(p.defined);
    EXPECT_NEAR(p.phi_max, std::tan(62.0 * deg), 1e-12);
    EXPECT_NEAR(p.phi_min, std::tan(35.0 * deg), 1e-12);
    EXPECT_NEAR(p.phi_max_deg, 62.0, 1e-10);
    EXPECT_NEAR(p.beta_deg, 0.0, 1e-10);
    EXPECT_NEAR(std::remainder(p.strike_deg - strike, 90.0), 0.0, 1e-9) << strike;
  }
  // 1-D at 45 degrees: the identity.
  const PhaseTensor one = phase_tensor(two_d(45.0, 45.0));
  EXPECT_NEAR(one.p11, 1.0, 1e-14);
  EXPECT_NEAR(one.p22, 1.0, 1e-14);
  EXPECT_NEAR(one.p12, 0.0, 1e-14);
}

// The layered earth with an anisotropic layer behaves as a 2-D earth with its
// strike along an axis: far from the source (plane-wave range) the phase tensor
// of the tensor read in axes turned by 30 degrees gives a strike at -30 (or
// 60) degrees and principal phases equal to the two modes' phases.
TEST(PhaseTensor, AnisotropicLayerGivesTheStrikeOfItsAxes) {
  const csamt1d::Model model({{0.01, 1.0, 300.0}, {0.1, 2.0, 0.0}});
  const double f = 30.0;
  const Tensor t = csamt1d::tensor(model, 8000.0, 6000.0, f);
  const PhaseTensor p = phase_tensor(rotate(t, 30.0));
  ASSERT_TRUE(p.defined);
  EXPECT_NEAR(std::remainder(p.strike_deg + 30.0, 90.0), 0.0, 1.0);
  const double phase_xy = -csamt1d::phase_degrees(t.zxy);         // exp(+i omega t)
  const double phase_yx = 180.0 - csamt1d::phase_degrees(t.zyx);  // exp(+i omega t), plus 180
  EXPECT_NEAR(p.phi_max_deg, std::max(phase_xy, phase_yx), 0.5);
  EXPECT_NEAR(p.phi_min_deg, std::min(phase_xy, phase_yx), 0.5);
  EXPECT_GT(std::fabs(phase_xy - phase_yx), 3.0);  // the anisotropy shows
}

TEST(InductionArrows, ParkinsonArrowsAreTheReversedRealAndImaginaryParts) {
  // exp(-i omega t) tipper A = 0.1 - 0.2i: exp(+i omega t) 0.1 + 0.2i;
  // Parkinson arrows -(0.1, 0) and -(0.2, 0).
  const Tensor t{0.0, 0.0, 0.0, 0.0, {0.1, -0.2}, 0.0};
  const InductionArrows a = induction_arrows(t);
  EXPECT_DOUBLE_EQ(a.real_x, -0.1);
  EXPECT_DOUBLE_EQ(a.imag_x, -0.2);
  EXPECT_DOUBLE_EQ(a.real_azimuth_deg, 180.0);
  EXPECT_DOUBLE_EQ(a.magnitude, std::sqrt(0.05));
}

}  // namespace
