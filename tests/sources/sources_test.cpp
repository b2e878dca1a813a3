// Transmitters: the Gauss-Legendre rules, the grounded-wire quadrature against
// a fine reference, wire halves, the short-wire limit, horizontal invariance,
// rotation of the whole layout and reciprocity.  Geometry tests use the cheap
// analytic half-space field; the physics of the layered earth (reciprocity,
// rotation, the point-dipole limit) is checked on the library's fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "response/rotation.hpp"
#include "response/source_tensor.hpp"
#include "sources/halfspace_dipole.hpp"
#include "sources/source_field.hpp"
#include "transform/gauss_legendre.hpp"

namespace {

using csamt1d::cplx;
using csamt1d::DipoleFields;
using namespace csamt::sources;
using ::testing::HasSubstr;

double e_norm(const DipoleFields& f) { return std::sqrt(std::norm(f.ex) + std::norm(f.ey)); }
double h_norm(const DipoleFields& f) { return std::sqrt(std::norm(f.hx) + std::norm(f.hy) + std::norm(f.hz)); }

// Relative differences of E and H as vectors, the larger of the two.
double rel_diff(const DipoleFields& a, const DipoleFields& b) {
  const DipoleFields d{a.ex - b.ex, a.ey - b.ey, a.hx - b.hx, a.hy - b.hy, a.hz - b.hz};
  return std::max(e_norm(d) / e_norm(b), h_norm(d) / h_norm(b));
}

DipoleFields plus(const DipoleFields& a, const DipoleFields& b) {
  return {a.ex + b.ex, a.ey + b.ey, a.hx + b.hx, a.hy + b.hy, a.hz + b.hz};
}

UnitDipoleFields analytic(double sigma, double freq) {
  const csamt_test::HalfSpaceDipole hs{sigma, freq};
  return [hs](double dx, double dy) { return hs(dx, dy); };
}

// A layered isotropic earth: 100 ohm m over 10 ohm m over 500 ohm m.
const csamt1d::Model& layered() {
  static const csamt1d::Model m({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  return m;
}

UnitDipoleFields earth(double freq, int* count = nullptr) {
  return [freq, count](double dx, double dy) {
    if (count != nullptr) ++*count;
    return csamt1d::fields(layered(), dx, dy, freq);
  };
}

// The rule's accuracy at representative receivers of the quadrature table in
// tools/wire_quadrature.md: beside the middle of the wire at low frequency
// (where the dipole fields cancel to the small field of the end charges),
// end-on beyond an electrode, and far away at an angle.
TEST(WireQuadrature, MeetsTheRequestedAccuracyAgainstAFineReference) {
  struct Case {
    double x, y, freq;
  };
  const GroundedWire wire{-1000.0, 0.0, 1000.0, 0.0, 1.0};
  for (const Case& c : {Case{0.0, 10.0, 0.1}, Case{4000.0, 0.0, 10.0}, Case{-5000.0, 5000.0, 1000.0},
                        Case{1300.0, 100.0, 10000.0}, Case{0.0, 3000.0, 10.0}}) {
    const auto unit = analytic(0.01, c.freq);
    WireQuadrature q, fine;
    q.skin_depth = fine.skin_depth = std::sqrt(2.0 / (2.0 * csamt1d::pi * c.freq * csamt1d::mu0 * 0.01));
    fine.rel_tol = 1e-14;
    fine.panel_min_rho = 8.0;
    fine.skin_depth *= 0.25;
    const SourceField got = source_field(wire, c.x, c.y, unit, q);
    const SourceField ref = source_field(wire, c.x, c.y, unit, fine);
    const double err = rel_diff(got.f, ref.f);
    EXPECT_LT(err, q.rel_tol) << "receiver (" << c.x << ", " << c.y << "), " << c.freq << " Hz";
    // The prediction is an estimate, not a bound, but not far below the truth.
    EXPECT_LT(err, 3.0 * got.quadrature_error) << "receiver (" << c.x << ", " << c.y << ")";
    EXPECT_GE(got.evaluations, 3u);
  }
}

TEST(WireQuadrature, PanelsAreGradedTowardsANearbyReceiverAndFewWhenFar) {
  const GroundedWire wire{0.0, 0.0, 2000.0, 0.0, 1.0};
  // Far: one panel beyond the end, two either side of the foot of the perpendicular.
  EXPECT_EQ(wire_panels(wire, 3000.0, 5000.0).size(), 1u);
  EXPECT_EQ(wire_panels(wire, 1000.0, 5000.0).size(), 2u);
  // 1 m beside the point 500 m along: split at the foot, panels shortest there.
  const auto near = wire_panels(wire, 500.0, 1.0);
  ASSERT_GT(near.size(), 10u);
  double shortest = 1e300, at = 0.0;
  double covered = 0.0;
  for (const auto& p : near) {
    covered += p.t1 - p.t0;
    if (p.t1 - p.t0 < shortest) {
      shortest = p.t1 - p.t0;
      at = 0.5 * (p.t0 + p.t1);
    }
  }
  EXPECT_NEAR(covered, 2000.0, 1e-9);
  EXPECT_LT(shortest, 2.0);
  EXPECT_NEAR(at, 500.0, 2.0);
}

TEST(WireSource, HalvesSumToTheWholeWire) {
  struct Case {
    GroundedWire whole;
    double x, y;
  };
  const auto unit = analytic(0.01, 3.0);
  for (const Case& c :
       {Case{{-1000.0, 0.0, 1000.0, 0.0, 2.0}, 0.0, 3000.0}, Case{{-1000.0, 0.0, 1000.0, 0.0, 2.0}, 200.0, 50.0},
        Case{{300.0, -700.0, 1300.0, 1000.0, -5.0}, 4000.0, 1000.0}, Case{{0.0, 0.0, 0.0, 2000.0, 1.0}, 0.0, 2500.0}}) {
    const GroundedWire& w = c.whole;
    const double mx = 0.5 * (w.x0 + w.x1), my = 0.5 * (w.y0 + w.y1);
    const GroundedWire a{w.x0, w.y0, mx, my, w.current}, b{mx, my, w.x1, w.y1, w.current};
    const SourceField whole = source_field(w, c.x, c.y, unit);
    const SourceField fa = source_field(a, c.x, c.y, unit), fb = source_field(b, c.x, c.y, unit);
    // Within the predicted errors of the three integrals (the halves' errors
    // relative to the whole grow by its cancellation near the wire).
    const double predicted = whole.quadrature_error + whole.cancellation * (fa.quadrature_error + fb.quadrature_error);
    const double diff = rel_diff(plus(fa.f, fb.f), whole.f);
    EXPECT_LT(diff, 2.0 * predicted) << "receiver (" << c.x << ", " << c.y << ")";
    EXPECT_LT(diff, 1e-4) << "receiver (" << c.x << ", " << c.y << ")";
  }
  // On the layered earth, far from the wire, as the survey uses it.
  const GroundedWire w{-500.0, 0.0, 500.0, 0.0, 1.0};
  const DipoleFields whole = source_field(w, 1000.0, 2500.0, earth(10.0)).f;
  const DipoleFields sum = plus(source_field(GroundedWire{-500.0, 0.0, 0.0, 0.0, 1.0}, 1000.0, 2500.0, earth(10.0)).f,
                                source_field(GroundedWire{0.0, 0.0, 500.0, 0.0, 1.0}, 1000.0, 2500.0, earth(10.0)).f);
  EXPECT_LT(rel_diff(sum, whole), 2e-5);
}

TEST(WireSource, AShortWireIsThePointDipoleOfTheSameMoment) {
  // A wire of length L centred at c differs from the dipole at c by O((L/r)^2).
  const double len = 2.0, current = 3.0;
  const double cx = 150.0, cy = -400.0, az = 35.0;
  const double c = std::cos(az * csamt1d::pi / 180.0), s = std::sin(az * csamt1d::pi / 180.0);
  const GroundedWire wire{cx - 0.5 * len * c, cy - 0.5 * len * s, cx + 0.5 * len * c, cy + 0.5 * len * s, current};
  const PointDipole dip{cx, cy, az, current * len};
  EXPECT_NEAR(moment(wire), moment(dip), 1e-12);
  EXPECT_NEAR(azimuth_deg(wire), az, 1e-12);
  for (auto unit : {analytic(0.01, 10.0), earth(10.0)}) {
    const DipoleFields w = source_field(wire, 2150.0, 1100.0, unit).f;
    const DipoleFields d = source_field(dip, 2150.0, 1100.0, unit).f;
    EXPECT_LT(rel_diff(w, d), 1e-5);
  }
}

TEST(PointDipole, AzimuthAndMomentCombineTheUnitDipoles) {
  const auto unit = analytic(0.05, 1.0);
  const csamt1d::Fields u = unit(700.0, 1200.0);
  // 90 degrees is the y-dipole exactly; moment scales.
  const DipoleFields y = source_field(PointDipole{0.0, 0.0, 90.0, 1.0}, 700.0, 1200.0, unit).f;
  EXPECT_EQ(y.ex, u.y.ex);
  EXPECT_EQ(y.hz, u.y.hz);
  const DipoleFields neg = source_field(PointDipole{0.0, 0.0, 180.0, 2.5}, 700.0, 1200.0, unit).f;
  EXPECT_EQ(neg.ey, -2.5 * u.x.ey);
}

// A layout moved as a whole gives the same fields; turned as a whole about
// the origin over an isotropic earth, the fields turn with it, and so does the
// tensor: Z' = Q Z Q^T with Q the turn.  Both the analytic half-space and the
// library's fields of an isotropic earth (the Hankel path, whose azimuthal
// factors are exact) depend on the receiver's azimuth only through closed
// forms, so both turn to rounding (measured 1e-15 of the tensor's scale): a
// fault in the wire rule or in the turn of either shows far above 1e-9.
TEST(SourceLayout, HorizontalInvarianceAndRotationOfTheWholeLayout) {
  const GroundedWire w1{-400.0, -50.0, 400.0, 50.0, 1.0};
  const GroundedWire w2{100.0, -450.0, -100.0, 350.0, 2.0};
  const double rx = 3500.0, ry = 2000.0;
  const double tol = 1e-9;
  for (const UnitDipoleFields& unit : {analytic(0.01, 10.0), earth(10.0)}) {
    const DipoleFields f1 = source_field(w1, rx, ry, unit).f;
    const DipoleFields f2 = source_field(w2, rx, ry, unit).f;
    const csamt1d::Tensor z = csamt::response::tensor_from_sources(f1, f2).tensor;

    const double sx = 12345.0, sy = -6789.0;
    const DipoleFields moved =
        source_field(GroundedWire{w1.x0 + sx, w1.y0 + sy, w1.x1 + sx, w1.y1 + sy, 1.0}, rx + sx, ry + sy, unit).f;
    EXPECT_LT(rel_diff(moved, f1), 1e-9);

    const double th = 30.0, c = std::cos(th * csamt1d::pi / 180.0), s = std::sin(th * csamt1d::pi / 180.0);
    auto turn = [&](double& x, double& y) {
      const double tx = c * x - s * y;
      y = s * x + c * y;
      x = tx;
    };
    GroundedWire t1 = w1, t2 = w2;
    double qx = rx, qy = ry;
    turn(t1.x0, t1.y0), turn(t1.x1, t1.y1), turn(t2.x0, t2.y0), turn(t2.x1, t2.y1), turn(qx, qy);
    const DipoleFields g1 = source_field(t1, qx, qy, unit).f;
    const DipoleFields g2 = source_field(t2, qx, qy, unit).f;
    // The turned fields, read in axes turned with the layout, are the original ones.
    const csamt1d::Tensor zt = csamt::response::rotate(csamt::response::tensor_from_sources(g1, g2).tensor, th);
    const double scale = std::abs(z.zxy) + std::abs(z.zyx);
    for (auto [a, b] : {std::pair{zt.zxx, z.zxx}, {zt.zxy, z.zxy}, {zt.zyx, z.zyx}, {zt.zyy, z.zyy}}) {
      EXPECT_LT(std::abs(a - b), tol * scale);
    }
    const double tscale = std::abs(z.a) + std::abs(z.b);
    EXPECT_LT(std::abs(zt.a - z.a), tol * tscale);
    EXPECT_LT(std::abs(zt.b - z.b), tol * tscale);
    // And Hz, a scalar, is unchanged.
    EXPECT_LT(std::abs(g1.hz - f1.hz), tol * std::abs(f1.hz));
  }
}

// Reciprocity over a layered isotropic earth: the electric field along b at r
// of a source along a at s equals the field along a at s of the source along
// b at r; for a grounded wire, its field along b at r equals the line integral
// along the wire of the field of the dipole b at r (the voltage it would
// induce between the electrodes).
TEST(Reciprocity, ElectricFieldOfDipolesAndOfAWireOverALayeredEarth) {
  const double f = 10.0;
  const auto unit = earth(f);
  {
    const PointDipole a{-300.0, 200.0, 20.0, 1.0}, b{2500.0, 1700.0, 110.0, 1.0};
    const DipoleFields ab = source_field(a, b.x, b.y, unit).f;  // a's field at b
    const DipoleFields ba = source_field(b, a.x, a.y, unit).f;  // b's field at a
    const double cb = std::cos(b.azimuth_deg * csamt1d::pi / 180.0), sb = std::sin(b.azimuth_deg * csamt1d::pi / 180.0);
    const double ca = std::cos(a.azimuth_deg * csamt1d::pi / 180.0), sa = std::sin(a.azimuth_deg * csamt1d::pi / 180.0);
    const cplx e_ab = cb * ab.ex + sb * ab.ey, e_ba = ca * ba.ex + sa * ba.ey;
    // The isotropic earth's electric Green's tensor is symmetric (the x dipole's Ey is the y
    // dipole's Ex) and even in the offset, and the Hankel path forms it so: this holds to
    // rounding (measured 2e-16).
    EXPECT_LT(std::abs(e_ab - e_ba), 1e-12 * std::abs(e_ab));
  }
  {
    const GroundedWire w{-500.0, 0.0, 500.0, 0.0, 1.0};
    const PointDipole b{1500.0, 2500.0, 60.0, 1.0};
    const DipoleFields fw = source_field(w, b.x, b.y, unit).f;
    const double cb = std::cos(b.azimuth_deg * csamt1d::pi / 180.0), sb = std::sin(b.azimuth_deg * csamt1d::pi / 180.0);
    const cplx direct = cb * fw.ex + sb * fw.ey;
    // The line integral with its own rule: 10 Gauss points over the 1 km wire.
    const csamt::transform::GaussRule r = csamt::transform::gauss_legendre(10);
    cplx line = 0.0;
    for (std::size_t k = 0; k < r.nodes.size(); ++k) {
      const DipoleFields g = source_field(b, 500.0 * r.nodes[k], 0.0, unit).f;
      line += 500.0 * r.weights[k] * g.ex;  // along the wire, +x
    }
    // Within the wire rule's requested accuracy (measured 2e-7).
    EXPECT_LT(std::abs(direct - line), WireQuadrature{}.rel_tol * std::abs(direct));
  }
}

TEST(SourceRefusals, ImpossibleSourcesAndReceiversOnAWire) {
  EXPECT_THROW(validate(GroundedWire{5.0, 5.0, 5.0, 5.0, 1.0}), std::invalid_argument);
  EXPECT_THROW(validate(GroundedWire{0.0, 0.0, 1.0, 0.0, 0.0}), std::invalid_argument);
  EXPECT_THROW(validate(PointDipole{0.0, std::nan(""), 0.0, 1.0}), std::invalid_argument);
  EXPECT_THROW(validate(PointDipole{0.0, 0.0, 0.0, 0.0}), std::invalid_argument);
  const auto unit = analytic(0.01, 1.0);
  try {
    source_field(GroundedWire{0.0, 0.0, 100.0, 0.0, 1.0}, 50.0, 0.001, unit);
    FAIL() << "a receiver on the wire was accepted";
  } catch (const csamt1d::ReceiverError& e) {
    EXPECT_THAT(e.what(), HasSubstr("grounded wire (0, 0) m to (100, 0) m"));
  }
  EXPECT_EQ(describe(PointDipole{1.0, -2.0, 45.0, 3.0}), "point dipole at (1, -2) m, azimuth 45 deg, 3 A m");
}

}  // namespace
