// The Hankel path against physics it does not contain: the half-space closed
// forms, the DC limits, the grid integration of the library, an independently
// written quadrature reference; and its own promises (survey sharing, the
// error estimate, input checks, no floating-point exception).
#include <gtest/gtest.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "earth/earth.hpp"
#include "synthesis/closed_forms.hpp"
#include "hankel/hankel.hpp"
#include "polar/polar.hpp"
#include "transform/error_measures.hpp"
#include "reference_cases.hpp"

namespace {

using cplx = std::complex<double>;
namespace hk = csamt::hankel;
using csamt1d::pi;

double max_e(const hk::DipoleFields& d) { return std::max(std::abs(d.ex), std::abs(d.ey)); }
double max_h(const hk::DipoleFields& d) { return std::max({std::abs(d.hx), std::abs(d.hy), std::abs(d.hz)}); }

// Isotropic layers as (sigma in S/m, thickness in m) pairs, top first; the
// basement's thickness is not read.
struct Iso {
  double sigma, thickness;
};
using Layers = std::vector<Iso>;

std::vector<hk::Result> run(const Layers& layers, double f, const std::vector<hk::Receiver>& rx) {
  std::vector<csamt1d::Layer> l;
  for (const Iso& i : layers) l.push_back({i.sigma, 1.0, i.thickness});
  return hk::fields(csamt::Earth(l, f), rx);
}

hk::Result one(const Layers& layers, double f, double x, double y) {
  return run(layers, f, {{x, y}}).front();
}

// Ex, Ey, Hz of both dipoles on a 100 ohm m half-space, at and below 1 Hz where
// the air's displacement current (which the closed forms leave out) is below
// 1e-8 of the fields; offsets from 0.5 m to 50 km, on and off the axes.
TEST(HalfSpace, MatchesTheQuasiStaticClosedForms) {
  const double sigma = 0.01;
  const Layers earth{{sigma, 0.0}};
  for (double f : {1.0, 1e-2, 1e-4})
    for (double r : {0.5, 1.0, 30.0, 1000.0, 8000.0, 20000.0, 50000.0})
      for (double az_deg : {0.0, 17.0, 45.0, 72.0, 90.0, 200.0}) {
        // At 1 Hz and 50 km the air's displacement current moves the fields by
        // 6e-7 (the independent reference, which has it, agrees to 8e-9).
        if (r > 20000.0 && f > 1e-2) continue;
        const double az = az_deg * pi / 180.0;
        const double x = r * std::cos(az), y = r * std::sin(az);
        const hk::Result res = one(earth, f, x, y);
        const closed_form::Surface cx = closed_form::x_dipole(sigma, f, x, y);
        const closed_form::Surface cy = closed_form::y_dipole(sigma, f, x, y);
        const std::string at = "f " + std::to_string(f) + " r " + std::to_string(r) + " az " + std::to_string(az_deg);
        const double ex = max_e(res.fields.x), ey = max_e(res.fields.y);
        const double hx = max_h(res.fields.x), hy = max_h(res.fields.y);
        const double errors[6] = {std::abs(res.fields.x.ex - cx.ex) / ex, std::abs(res.fields.x.ey - cx.ey) / ex,
                                  std::abs(res.fields.y.ex - cy.ex) / ey, std::abs(res.fields.y.ey - cy.ey) / ey,
                                  std::abs(res.fields.x.hz - cx.hz) / hx, std::abs(res.fields.y.hz - cy.hz) / hy};
        for (int i = 0; i < 6; ++i) {
          EXPECT_LT(errors[i], 5e-7) << at << ", component " << i;
          // The estimate bounds the error where the air's displacement current,
          // which the closed forms leave out, is negligible (at 1 Hz it moves the
          // fields 20 km away by 1e-7; the quadrature reference, which has it,
          // agrees there to 1e-9).
          // Its leading term, omega eps0 / sigma, is allowed for.  The
          // difference of the two evaluations alone (the estimate without the
          // shared part it carries) bounds it on the half-space.
          const double air = 3.0 * 2.0 * csamt1d::pi * f * csamt1d::eps0 / sigma + 1e-12;
          const double difference = (i < 4 ? res.error_e : res.error_h) - csamt::transform::shared_filter_error;
          if (f <= 1e-2) {
            EXPECT_LE(errors[i], difference + air) << at << ", component " << i;
          }
        }
      }
}

// Toward zero frequency every layer's TE response is k itself, so the magnetic
// field in the air is that of the source current and its return currents
// whatever the layering: Hx = -sin(2 phi)/(4 pi r^2), Hy = cos(2 phi)/(4 pi r^2),
// Hz = sin(phi)/(4 pi r^2) (Biot-Savart) for the x-dipole; and the electric
// field of a half-space is the grounded dipole's (3 cos^2 phi - 1)/(2 pi sigma r^3).
// At 1 microhertz the induction still moves the fields by about (r / delta)^2,
// delta = 500 km in 1 S/m, which the tolerance allows.
TEST(DcLimit, BiotSavartOverAnyLayeringAndTheGroundedDipoleOverAHalfSpace) {
  const double f = 1e-6;
  const double delta = std::sqrt(2.0 / (2.0 * csamt1d::pi * f * csamt1d::mu0 * 1.0));
  const std::vector<Layers> earths{
      {{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}}, {{1e-4, 50.0}, {1.0, 0.0}}, {{0.05, 0.0}}};
  for (const auto& earth : earths)
    for (double r : {3.0, 400.0, 9000.0})
      for (double az_deg : {10.0, 45.0, 130.0}) {
        const double az = az_deg * pi / 180.0, c = std::cos(az), s = std::sin(az);
        const hk::Result res = one(earth, f, r * c, r * s);
        const double tol = 5e-7 + 4.0 * (r / delta) * (r / delta);
        const double b = 1.0 / (4.0 * pi * r * r);
        const hk::DipoleFields& d = res.fields.x;
        EXPECT_NEAR(d.hx.real(), -2.0 * s * c * b, tol * b);
        EXPECT_NEAR(d.hy.real(), (c * c - s * s) * b, tol * b);
        EXPECT_NEAR(d.hz.real(), s * b, tol * b);
        const hk::DipoleFields& e = res.fields.y;  // the x-dipole turned by 90 degrees
        EXPECT_NEAR(e.hx.real(), (c * c - s * s) * b, tol * b);
        EXPECT_NEAR(e.hy.real(), 2.0 * s * c * b, tol * b);
        EXPECT_NEAR(e.hz.real(), -c * b, tol * b);
        if (earth.size() == 1) {
          const double sigma = earth[0].sigma;
          const double dc = 1.0 / (2.0 * pi * sigma * r * r * r);
          EXPECT_NEAR(d.ex.real(), (3.0 * c * c - 1.0) * dc, tol * 2.0 * dc);
          EXPECT_NEAR(d.ey.real(), 3.0 * s * c * dc, tol * 2.0 * dc);
        }
      }
}

// The library's grid integration (a 2-D filter over the propagation-matrix
// kernels, a different formulation altogether) at its own point (1000, 1000)
// below 1 kHz: agreement to its accuracy, a few 1e-4, checks conventions and signs.
TEST(GridIntegration, AgreesToTheGridsAccuracyAtItsOwnPoint) {
  const csamt1d::Model model({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  const Layers earth{{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
  for (double f : {1000.0, 10.0, 0.01, 1e-4}) {
    const csamt1d::Fields g = csamt1d::fields(model, 1000.0, 1000.0, f);
    const hk::Result h = one(earth, f, 1000.0, 1000.0);
    const auto check = [&](const hk::DipoleFields& a, const csamt1d::DipoleFields& b, const char* dip) {
      const double se = max_e(a), sh = max_h(a);
      const std::string at = std::string(dip) + " dipole, f = " + std::to_string(f);
      EXPECT_LT(std::abs(a.ex - b.ex) / se, 5e-4) << at;
      EXPECT_LT(std::abs(a.ey - b.ey) / se, 5e-4) << at;
      EXPECT_LT(std::abs(a.hx - b.hx) / sh, 5e-4) << at;
      EXPECT_LT(std::abs(a.hy - b.hy) / sh, 5e-4) << at;
      EXPECT_LT(std::abs(a.hz - b.hz) / sh, 5e-4) << at;
    };
    check(h.fields.x, g.x, "x");
    check(h.fields.y, g.y, "y");
  }
}

Layers reference_model(const std::string& name) {
  if (name == "three_layer") return {{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
  if (name == "resistive_cover") return {{1e-4, 50.0}, {1.0, 0.0}};
  return {{0.1, 20.0}, {1e-5, 0.0}};  // conductive_cover
}

struct Scaled {
  double e, h;
};

Scaled scaled_error(const hk::DipoleFields& a, const cplx* ref) {
  const double se = std::max(std::abs(ref[0]), std::abs(ref[1]));
  const double sh = std::max({std::abs(ref[2]), std::abs(ref[3]), std::abs(ref[4])});
  const cplx v[5] = {a.ex, a.ey, a.hx, a.hy, a.hz};
  Scaled s{0.0, 0.0};
  for (int i = 0; i < 2; ++i) s.e = std::max(s.e, std::abs(v[i] - ref[i]) / se);
  for (int i = 2; i < 5; ++i) s.h = std::max(s.h, std::abs(v[i] - ref[i]) / sh);
  return s;
}

// The reference's own accuracy: about 1e-10 of the largest field, except under
// the resistive cover at 1 Hz and below, where its quadrature still moves by
// up to 5e-6 between 48 and 80 points per piece (measured at (8000, 1000) m).
// reference.py's own accuracy: under the resistive cover at 1 Hz and below
// 5e-6 (it moves by that between 48 and 80 points); at 1 kHz and above beyond
// 4 km 5e-8 (it differs there by up to 3.8e-8 from tools/reference_isotropic.py
// at refine 3, with which the Hankel path's real-axis quadrature agrees to
// 1e-8); 2e-9 elsewhere.
double reference_accuracy(const reference::Case& c) {
  if (std::string(c.model) == "resistive_cover" && c.freq <= 1.0) return 5e-6;
  if (c.freq >= 1000.0 && std::hypot(c.x, c.y) >= 4000.0) return 5e-8;
  return 2e-9;
}

// The independent reference (adaptive quadrature along the real axis, no
// filter, no grid, no window; tools/hankel_filter/reference.py): three earths
// with contrasts up to 1e4, 1 m to 20 km, 0.1 mHz to 10 kHz.  Every result
// meets the target (1e-6 up to 1 kHz, 1e-5 above) or its error estimate says
// that it does not; and the estimate bounds the error found, within the
// reference's own accuracy.
TEST(Reference, MeetsTheAccuracyTargetsOrSaysSoAndTheEstimateBoundsTheError) {
  for (const reference::Case& c : reference::cases) {
    const hk::Result res = one(reference_model(c.model), c.freq, c.x, c.y);
    const Scaled ex = scaled_error(res.fields.x, c.x_dipole);
    const Scaled ey = scaled_error(res.fields.y, c.y_dipole);
    const double e = std::max(ex.e, ey.e), h = std::max(ex.h, ey.h);
    const double target = c.freq <= 1000.0 ? 1e-6 : 1e-5;
    const std::string at = std::string(c.model) + " f " + std::to_string(c.freq) + " at (" + std::to_string(c.x) +
                           ", " + std::to_string(c.y) + ")";
    const double ref = reference_accuracy(c);
    EXPECT_LE(e, res.error_e + ref) << at;
    EXPECT_LE(h, res.error_h + ref) << at;
    if (res.error_e < target) {
      EXPECT_LT(e, std::max(target, ref)) << at;
    }
    if (res.error_h < target) {
      EXPECT_LT(h, std::max(target, ref)) << at;
    }
  }
}

// One call for a whole profile gives every receiver the numbers it gets alone,
// bit for bit: the kernel grid is global, so nothing depends on the neighbours.
TEST(Survey, SharedSamplesGiveTheSameNumbersAsOneReceiverAtATime) {
  const Layers earth{{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
  std::vector<hk::Receiver> profile;
  for (int i = 0; i < 50; ++i) profile.push_back({1000.0 - 37.0 * i, 500.0 + 97.3 * i});
  profile.push_back({2.0, 0.0});
  profile.push_back({0.0, -19000.0});
  for (double f : {1e4, 3.0, 1e-3}) {
    const std::vector<hk::Result> all = run(earth, f, profile);
    ASSERT_EQ(all.size(), profile.size());
    for (std::size_t i = 0; i < profile.size(); ++i) {
      const hk::Result alone = one(earth, f, profile[i].x, profile[i].y);
      const hk::DipoleFields* a[2] = {&all[i].fields.x, &all[i].fields.y};
      const hk::DipoleFields* b[2] = {&alone.fields.x, &alone.fields.y};
      for (int d = 0; d < 2; ++d) {
        EXPECT_EQ(a[d]->ex, b[d]->ex);
        EXPECT_EQ(a[d]->ey, b[d]->ey);
        EXPECT_EQ(a[d]->hx, b[d]->hx);
        EXPECT_EQ(a[d]->hy, b[d]->hy);
        EXPECT_EQ(a[d]->hz, b[d]->hz);
      }
      EXPECT_EQ(all[i].error_e, alone.error_e);
      EXPECT_EQ(all[i].error_h, alone.error_h);
    }
  }
}

// The u panels next to k0 are summed through Chebyshev moments of J(k r) on
// 12, 16, 24 or 32 points chosen by the receiver's distance, and node by node
// beyond: on both sides of every switch (3 k0 r / 4 = 0.4, 1.1, 3.6, 7) the
// fields and estimates must join, to far below the filter's accuracy (a wrong
// moment or coefficient moves them by 1e-4 and more).  At the last switch
// (44.5 km at 10 kHz) the filters' estimate exceeds ten times the target and
// the path takes the real-axis quadrature, whose Wynn-limited tail is
// continuous in r to 1e-8 only: the join is held to 1e-7 there, and its
// estimate (about 2e-8) to 1e-8.
TEST(Survey, TheBesselMomentsNextToTheBranchPointJoinTheNodeByNodeSums) {
  const Layers earth{{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
  const double f = 1e4;
  const double k0 = 2.0 * csamt1d::pi * f * std::sqrt(csamt1d::mu0 * csamt1d::eps0);
  for (double rho : {0.4, 1.1, 3.6, 7.0}) {
    const double r = rho / (0.75 * k0);
    const hk::Result below = one(earth, f, 0.6 * r * (1.0 - 1e-12), 0.8 * r * (1.0 - 1e-12));
    const hk::Result above = one(earth, f, 0.6 * r * (1.0 + 1e-12), 0.8 * r * (1.0 + 1e-12));
    const hk::DipoleFields* a[2] = {&below.fields.x, &below.fields.y};
    const hk::DipoleFields* b[2] = {&above.fields.x, &above.fields.y};
    const double join = rho < 7.0 ? 1e-10 : 1e-7;
    for (int d = 0; d < 2; ++d) {
      const double se = max_e(*a[d]), sh = max_h(*a[d]);
      EXPECT_LT(std::max(std::abs(a[d]->ex - b[d]->ex), std::abs(a[d]->ey - b[d]->ey)) / se, join) << "rho " << rho;
      EXPECT_LT(std::max({std::abs(a[d]->hx - b[d]->hx), std::abs(a[d]->hy - b[d]->hy), std::abs(a[d]->hz - b[d]->hz)}) / sh,
                join)
          << "rho " << rho;
    }
    // The estimates' differences, without the shared part both carry.
    const double floor = rho < 7.0 ? 1e-12 : 1e-8;  // the quadrature's estimate, itself near 2e-8 there
    const double de = below.error_e - csamt::transform::shared_filter_error;
    const double dh = below.error_h - csamt::transform::shared_filter_error;
    EXPECT_NEAR(below.error_e, above.error_e, 1e-3 * de + floor) << "rho " << rho;
    EXPECT_NEAR(below.error_h, above.error_h, 1e-3 * dh + floor) << "rho " << rho;
  }
}

TEST(Input, RefusesWhatIsNotAnEarthOrAReceiver) {
  const Layers ok{{0.01, 100.0}, {0.1, 0.0}};
  const double nan = std::nan("");
  struct Case {
    Layers layers;
    double f;
    std::vector<hk::Receiver> rx;
    const char* says;
  };
  const Case cases[] = {
      {{{0.0, 0.0}}, 1.0, {{1, 1}}, "conductivity of layer 1"},
      {{{0.01, 100.0}, {-1.0, 0.0}}, 1.0, {{1, 1}}, "conductivity of layer 2"},
      {{{nan, 0.0}}, 1.0, {{1, 1}}, "conductivity of layer 1"},
      {{{0.01, 0.0}, {0.1, 0.0}}, 1.0, {{1, 1}}, "thickness of layer 1"},
      {{{0.01, INFINITY}, {0.1, 0.0}}, 1.0, {{1, 1}}, "thickness of layer 1"},
      {ok, 0.0, {{1, 1}}, "frequency"},
      {ok, -5.0, {{1, 1}}, "frequency"},
      {ok, nan, {{1, 1}}, "frequency"},
      {ok, 1.0, {{1, 1}, {0.0, 0.0}}, "receiver 2 lies within 0.01 m"},
      {ok, 1.0, {{0.005, -0.005}}, "receiver 1 lies within 0.01 m"},
      {ok, 1.0, {{nan, 10.0}}, "receiver 1 is not a finite position"},
      {ok, 1.0, {{2e6, 0.0}}, "more than 1000 km"},
  };
  for (const Case& c : cases) {
    try {
      run(c.layers, c.f, c.rx);
      ADD_FAILURE() << "accepted: " << c.says;
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
  EXPECT_TRUE(run(ok, 1.0, {}).empty());
  // The basement's thickness is never read.
  EXPECT_NO_THROW(run({{0.01, -1.0}}, 1.0, {{5.0, 5.0}}));
}

// The programs run with division by zero, overflow, underflow and invalid
// operation trapped: no valid input may raise one.  The extremes of the valid
// ranges, deep conductive stacks and 33 alternating layers, with the traps armed
// (a trap ends the test program with SIGFPE).
TEST(Traps, NoFloatingPointExceptionAtTheEdgesOfTheValidRanges) {
  Layers alternating;
  for (int i = 0; i < 33; ++i) alternating.push_back({i % 2 == 0 ? 1e-8 : 1e6, i % 3 == 0 ? 1e-3 : 1e6});
  Layers deep;
  for (int i = 0; i < 10; ++i) deep.push_back({10.0, 1e4});
  const std::vector<Layers> earths{
      {{1e-8, 0.0}}, {{1e6, 0.0}}, alternating, deep, {{1e-8, 1e-3}, {1e6, 0.0}}, {{1e6, 1e6}, {1e-8, 0.0}}};
  const std::vector<hk::Receiver> rx{{0.01, 0.0}, {0.0071, -0.0071}, {1.0, 0.0}, {3e3, -4e3}, {0.0, 1e6}, {-7e5, 7e5}};
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID);
  std::size_t count = 0;
  for (const auto& earth : earths)
    for (double f : {1e-6, 1e-4, 1.0, 1e4, 1e6}) {
      const std::vector<hk::Result> res = run(earth, f, rx);
      count += res.size();
    }
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(count, earths.size() * 5 * rx.size());
}

}  // namespace

namespace far_field {

struct Row {
  std::string model;
  double x, y, freq;
  cplx v[10];  // Ex, Ey, Hx, Hy, Hz of the x-dipole, then of the y-dipole
};

std::vector<Row> read_rows() {
  std::ifstream in(CSAMT_TEST_DIR "/fixtures/far_reference.txt");
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    Row r;
    ls >> r.model >> r.x >> r.y >> r.freq;
    for (cplx& v : r.v) {
      double re = 0.0, im = 0.0;
      ls >> re >> im;
      v = {re, im};
    }
    if (ls) rows.push_back(r);
  }
  return rows;
}

Layers earth(const std::string& name) {
  if (name == "conductive_cover") return {{0.5, 20.0}, {1e-3, 0.0}};
  if (name == "three_layer") return {{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
  if (name == "resistive_cover") return {{1e-4, 50.0}, {1.0, 0.0}};
  return {{0.01, 0.0}};
}

double scaled(const hk::DipoleFields& d, const cplx* ref, bool electric) {
  const cplx v[5] = {d.ex, d.ey, d.hx, d.hy, d.hz};
  const int lo = electric ? 0 : 2, hi = electric ? 2 : 5;
  double diff = 0.0, size = 0.0;
  for (int i = lo; i < hi; ++i) {
    diff = std::max(diff, std::abs(v[i] - ref[i]));
    size = std::max(size, std::abs(ref[i]));
  }
  return diff / size;
}

}  // namespace far_field

// Receivers 12-50 km from the source at 100 Hz - 10 kHz, where the fields
// have fallen by 1e3 - 1e5 below what the kernels carry at k r ~ 1 - 1e3 and
// the filters' absolute error leaves 2e-6 - 4e-5 of them (a conductive cover,
// 0.5 S/m and 20 m over 1e-3 S/m: its TE and TM parts cancel to 1/r^3 beyond
// the sheet's induction number; a half-space and the example earth at 50 km;
// a 1e4 ohm m cover over 1 ohm m at 50 km and 10 kHz, where the quadrature's
// panels beside k0 must resolve the TM air wave's pole, 1e-3 of the fields
// with cuts at ratio 10^(1/2) in t).
// There the path transforms the kernels again by real-axis quadrature: against
// the independent reference (tools/reference_isotropic.py at refine 3, rows of
// tools/hankel_filter/reference_fields.txt) every row meets the target, and the
// estimate bounds the error within the reference's own 1e-8.
TEST(Reference, FarReceiversBeyondTheFiltersReachMeetTheTarget) {
  const std::vector<far_field::Row> rows = far_field::read_rows();
  ASSERT_GE(rows.size(), 8u) << "tests/hankel/fixtures/far_reference.txt";
  for (const far_field::Row& r : rows) {
    const hk::Result res = one(far_field::earth(r.model), r.freq, r.x, r.y);
    const double e = std::max(far_field::scaled(res.fields.x, r.v, true), far_field::scaled(res.fields.y, r.v + 5, true));
    const double h =
        std::max(far_field::scaled(res.fields.x, r.v, false), far_field::scaled(res.fields.y, r.v + 5, false));
    const double target = r.freq <= 1000.0 ? 1e-6 : 1e-5;
    const std::string at = r.model + " f " + std::to_string(r.freq) + " at (" + std::to_string(r.x) + ", " +
                           std::to_string(r.y) + ")";
    EXPECT_LT(e, target) << at;
    EXPECT_LT(h, target) << at;
    EXPECT_LE(e, res.error_e + 1e-8) << at;
    EXPECT_LE(h, res.error_h + 1e-8) << at;
  }
}

namespace {

// Covers 1e4 and 1e6 times more resistive than the layer below (50 m of 1e-4
// or 1e-6 S/m over 300 m of 1 S/m over 0.01 S/m): the static part, thousands
// of times the field at a few km, cancels against the filters' share unless
// its images are summed to convergence.  The polar path transforms the kernels
// by its own order filters and adds the static part in space (second
// derivatives of the images), so the two meet only where both are right:
// measured within 1.2e-6 (1e6 contrast, 1 Hz, 50 km; tools/hankel_filter/static_contrast.out).
TEST(StaticPart, CoversUpToAMillionTimesMoreResistiveAgreeWithThePolarPath) {
  std::vector<hk::Receiver> rx;
  for (double r : {500.0, 10000.0, 50000.0}) rx.push_back({r * std::cos(pi / 6), r * std::sin(pi / 6)});
  for (double contrast : {1e4, 1e6})
    for (double f : {1.0, 100.0}) {
      const std::vector<csamt1d::Layer> layers{{1.0 / contrast, 1.0, 50.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}};
      const csamt::Earth earth(layers, f);
      const auto h = hk::fields(earth, rx);
      std::vector<csamt::polar::Receiver> prx;
      for (const hk::Receiver& r : rx) prx.push_back({r.x, r.y});
      const auto p = csamt::polar::fields(earth, prx, {8, 8});
      for (std::size_t i = 0; i < rx.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << "contrast " << contrast << ", f " << f << ", x " << rx[i].x);
        const double de = std::max(csamt::transform::scaled_difference_e(p[i].fields.x, h[i].fields.x),
                                   csamt::transform::scaled_difference_e(p[i].fields.y, h[i].fields.y));
        const double dh = std::max(csamt::transform::scaled_difference_h(p[i].fields.x, h[i].fields.x),
                                   csamt::transform::scaled_difference_h(p[i].fields.y, h[i].fields.y));
        EXPECT_LT(de, 2e-6);
        EXPECT_LT(dh, 2e-6);
      }
    }
}

}  // namespace
