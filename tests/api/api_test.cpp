// The library API: model validation, the receiver guard, the same numbers as
// csamt1d, apparent resistivity and phase, evaluations side by side.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "survey/run_program.hpp"

namespace {

using csamt1d::Layer;
using csamt1d::Model;
using csamt1d::ModelError;
using ::testing::HasSubstr;

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Comparing bit patterns is stricter than comparing doubles: 0.0 and -0.0 differ, and a NaN equals
// a NaN with the same bits.
std::uint64_t bits(double v) { return std::bit_cast<std::uint64_t>(v); }

// The tests below hard-code this file's content (three layers, the middle one 0.1, 1.5, 300) and
// its results, so editing the example model breaks them.
Model example_model() { return Model::read_file(std::string(CSAMT_SOURCE_DIR) + "/examples/parame.in"); }

TEST(ApiModel, RefusesLayersThatAreNotAnEarthNamingTheLayer) {
  // The expected layer number counts from 1; 0 means the number of layers is at fault rather than
  // one of them.
  struct Case {
    std::vector<Layer> layers;
    int layer;
    const char* message;
  };
  // Valid in any position, so each case that uses it holds a single fault and the layer reported
  // can only be that one.
  const Layer ok{0.01, 1.0, 100.0};
  const std::vector<Case> cases = {
      {{}, 0, "1 to 33 layers, not 0"},
      {std::vector<Layer>(34, ok), 0, "1 to 33 layers, not 34"},
      {{{0.0, 1.0, 0.0}}, 1, "layer 1: conductivity = 0 must be finite and > 0"},
      {{ok, {-0.1, 1.0, 5.0}, ok}, 2, "layer 2: conductivity = -0.1 must be finite and > 0"},
      {{ok, ok, {nan, 1.0, 0.0}}, 3, "layer 3: conductivity = nan"},
      {{ok, {0.1, 0.0, 5.0}, ok}, 2, "layer 2: anisotropy coefficient = 0"},
      {{ok, {0.1, inf, 5.0}, ok}, 2, "layer 2: anisotropy coefficient = inf"},
      {{ok, {0.1, 1.5, 0.0}, ok}, 2, "layer 2: thickness = 0 must be finite and > 0"},
      {{{0.1, 1.5, -3.0}, ok}, 1, "layer 1: thickness = -3"},
      {{ok, {0.1, 1.5, inf}, ok}, 2, "layer 2: thickness = inf"},
  };
  for (const Case& c : cases) {
    try {
      Model m(c.layers);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const ModelError& e) {
      EXPECT_EQ(e.layer(), c.layer) << c.message;
      // Matching a substring lets some cases give only the start of the message, up to the
      // offending value.
      EXPECT_THAT(e.what(), HasSubstr(c.message));
    }
  }
  // The basement's thickness is not a thickness: anything is accepted and dropped.
  const Model m({{0.01, 1.0, 500.0}, {0.002, 1.0, nan}});
  // A NaN kept in the basement would fail here, since NaN compares unequal to everything, 0.0
  // included.
  EXPECT_EQ(m.layers().back().thickness, 0.0);
  // 33 layers is the largest count accepted; the case above with 34 is the first one refused.
  EXPECT_NO_THROW(Model(std::vector<Layer>(33, ok)));
}

TEST(ApiModel, ReadsTheModelFileFormat) {
  const Model m = example_model();
  ASSERT_EQ(m.size(), 3u);
  // The vector is indexed from 0, so this is the layer an error message would call layer 2.
  EXPECT_EQ(m.layers()[1].sigma, 0.1);
  EXPECT_EQ(m.layers()[1].anisotropy, 1.5);
  EXPECT_EQ(m.layers()[1].thickness, 300.0);
  EXPECT_EQ(m.layers()[2].sigma, 0.002);

  EXPECT_THROW(Model::read_file("/nonexistent/parame.in"), csamt1d::ModelFileError);
  try {
    // The bad token stands where the first layer's thickness belongs; the basement line rightly
    // carries only two numbers.
    Model::read_text("2\n0.01 1.0 abc\n0.002 1.0\n", "bad.in");
    ADD_FAILURE() << "accepted a malformed model";
  } catch (const std::exception& e) {
    // The second argument of read_text is the name under which errors report the text.
    EXPECT_THAT(e.what(), HasSubstr("bad.in"));
  }
}

// Points at the guard circle, sqrt(x^2 + y^2) = 0.01 m.  Inside it: refused.
// On it or outside it, whether or not both |x| and |y| are below 0.01 m: taken.
struct GuardPoint {
  double x, y;
  bool refused;
};
constexpr GuardPoint guard_points[] = {
    {0.0, 0.0, true},          {0.0099, 0.0, true},      {0.007, -0.007, true},  // r = 0.0099
    {-0.005, 0.0086, true},    {0.0, -0.0099999, true},  {-0.0070710, 0.0070710, true},  // r = 0.0099999
    {0.01, 0.0, false},        {0.0, -0.01, false},      {0.01, -0.01, false},   // on the circle; a corner
    {0.0071, 0.0071, false},   {-0.006, 0.0081, false},  {-0.01, 0.001, false},  // r = 0.01004, 0.01008, 0.01005
    {0.0100001, 0.0, false},
};

TEST(ApiGuard, RefusesReceiversInsideTheGuardCircleAndTakesThoseOnAndOutsideIt) {
  const Model m = example_model();
  for (const GuardPoint& p : guard_points) {
    SCOPED_TRACE(::testing::Message() << "(" << p.x << ", " << p.y << ")");
    if (!p.refused) {
      EXPECT_NO_THROW(csamt1d::check_receiver(p.x, p.y));
      continue;
    }
    EXPECT_THROW(csamt1d::check_receiver(p.x, p.y), csamt1d::ReceiverError);
    EXPECT_THROW(csamt1d::fields(m, p.x, p.y, 10.0), csamt1d::ReceiverError);
    EXPECT_THROW(csamt1d::evaluate(m, p.x, p.y, 10.0, nullptr, csamt1d::Integration::grid), csamt1d::ReceiverError);
    EXPECT_THROW(csamt1d::evaluate(m, {{1000.0, 1000.0}, {p.x, p.y}}, 10.0), csamt1d::ReceiverError);
  }
  EXPECT_THROW(csamt1d::check_receiver(nan, 10.0), csamt1d::ReceiverError);
  EXPECT_THROW(csamt1d::check_receiver(10.0, -inf), csamt1d::ReceiverError);
  try {
    csamt1d::check_receiver(0.006, -0.0079);
    ADD_FAILURE();
  } catch (const csamt1d::ReceiverError& e) {
    EXPECT_THAT(e.what(), HasSubstr("receiver at (0.006, -0.0079) m lies within 0.01 m of the source"));
  }
  EXPECT_THROW(csamt1d::fields(m, 1000.0, 1000.0, 0.0), std::invalid_argument);
  EXPECT_THROW(csamt1d::fields(m, 1000.0, 1000.0, -1.0), std::invalid_argument);
  EXPECT_THROW(csamt1d::fields(m, 1000.0, 1000.0, inf), std::invalid_argument);
}

// The static surface field of a unit x- or y-directed dipole at the origin on
// a half-space of conductivity diag(sx, sy, sz) under an insulating air:
// the point-source potential V = 1 / (2 pi sqrt(sx sy sz) sqrt(x^2/sx + y^2/sy))
// (the isotropic problem in coordinates stretched by sqrt of each
// conductivity), the dipole potential -d.grad V and E = -grad of it.
std::array<double, 2> static_dipole_e(double sx, double sy, double sz, double x, double y, bool x_dipole) {
  const double q = x * x / sx + y * y / sy;
  const double c = 1.0 / (2.0 * csamt1d::pi * std::sqrt(sx * sy * sz) * std::pow(q, 2.5));
  const double cross = c * 3.0 * x * y / (sx * sy);
  if (x_dipole) return {c * (3.0 * x * x / (sx * sx) - q / sx), cross};
  return {cross, c * (3.0 * y * y / (sy * sy) - q / sy)};
}

// The receivers the guard takes closest to the source, over half-spaces of
// 0.01 S/m with anisotropy 1, 2 and 1/2 at 1 Hz, where the surface E of each
// dipole is its static field: the induction term is (k r)^2 ~ 1e-11, and the
// air's displacement current, which the static field leaves out, moves it by
// about omega eps0 / sigma (5.6e-9; 2.2e-8 with sigma / 4 along y).  Each
// dipole's Ex and Ey on the automatic choice (the Hankel path when isotropic,
// the polar path otherwise) within 1e-7 of its largest |E| (measured: 2e-8);
// on csamt1d's grid, finite, and within 0.1 of it (measured: 4.5e-2 for the
// y-dipole's Ey at (-0.01, 0.001) m over anisotropy 1/2, a point 5.7 degrees
// off the x-axis, a few parts in 1e4 at the points off the axes).  Every
// field and tensor element finite.
TEST(ApiGuard, ReceiversJustOutsideTheCircleHaveTheStaticFieldOfTheDipoles) {
  const double sigma = 0.01, f = 1.0;
  for (double lamda : {1.0, 2.0, 0.5}) {
    const Model m({{sigma, lamda, 0.0}});
    const double sy = sigma / (lamda * lamda);
    for (const GuardPoint& p : guard_points) {
      if (p.refused) continue;
      for (const auto& [integration, tolerance] :
           {std::pair{csamt1d::Integration::automatic, 1e-7}, std::pair{csamt1d::Integration::grid, 0.1}}) {
        SCOPED_TRACE(::testing::Message() << "anisotropy " << lamda << " at (" << p.x << ", " << p.y << ") m, "
                                          << csamt1d::integration_name(integration));
        const csamt1d::Response r = csamt1d::evaluate(m, p.x, p.y, f, nullptr, integration);
        for (const csamt1d::DipoleFields* d : {&r.fields.x, &r.fields.y}) {
          for (csamt1d::cplx v : {d->ex, d->ey, d->hx, d->hy, d->hz}) {
            EXPECT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));
          }
        }
        for (csamt1d::cplx v : {r.tensor.zxx, r.tensor.zxy, r.tensor.zyx, r.tensor.zyy, r.tensor.a, r.tensor.b}) {
          EXPECT_TRUE(std::isfinite(v.real()) && std::isfinite(v.imag()));
        }
        for (const bool x_dipole : {true, false}) {
          const csamt1d::DipoleFields& d = x_dipole ? r.fields.x : r.fields.y;
          const auto e = static_dipole_e(sigma, sy, sigma, p.x, p.y, x_dipole);
          const double scale = std::max(std::abs(e[0]), std::abs(e[1]));
          EXPECT_LE(std::abs(d.ex - e[0]), tolerance * scale) << (x_dipole ? "x" : "y") << "-dipole Ex";
          EXPECT_LE(std::abs(d.ey - e[1]), tolerance * scale) << (x_dipole ? "x" : "y") << "-dipole Ey";
        }
      }
    }
  }
}

// The same numbers as the program, bit for bit, at its point and its nine
// frequencies (the frequencies read back from imped.out).
TEST(ApiAgainstCsamt1d, ImpedanceTensorAndTipperBitForBit) {
  const auto& imped = csamt_test::csamt1d_example_imped();
  // Without this check an empty result would skip the loop and the test would pass having compared
  // nothing.
  ASSERT_EQ(imped.size(), 9u) << "csamt1d did not run on examples/parame.in";
  const Model m = example_model();
  for (const auto& rec : imped) {
    // The grid integration is requested explicitly because the comparison with the program is bit
    // for bit.
    const csamt1d::Tensor t = csamt1d::tensor(m, 1000.0, 1000.0, rec.freq, nullptr, csamt1d::Integration::grid);
    // The order must be that of the six results in each record, as the loop pairs them by index.
    const csamt1d::cplx z[6] = {t.zxx, t.zxy, t.zyx, t.zyy, t.a, t.b};
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(bits(z[i].real()), bits(rec.re[i])) << rec.freq_text << " Hz, result " << i + 1;
      EXPECT_EQ(bits(z[i].imag()), bits(rec.im[i])) << rec.freq_text << " Hz, result " << i + 1;
    }
  }
  // A model built from layers is the model read from the file.
  const Model built({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
  const auto a = csamt1d::evaluate(built, 1000.0, 1000.0, 10.0);
  const auto b = csamt1d::evaluate(m, 1000.0, 1000.0, 10.0);
  EXPECT_EQ(bits(a.tensor.zyx.real()), bits(b.tensor.zyx.real()));
  EXPECT_EQ(bits(a.sounding[csamt1d::yx].rho_a), bits(b.sounding[csamt1d::yx].rho_a));
}

// Far from the source over a half-space the impedance is the plane-wave one:
// rho_xy -> 1/sigma_x, rho_yx -> 1/sigma_y = lamda^2/sigma, phases -45 and 135
// degrees under exp(-i omega t), diagonal elements vanishing.
TEST(ApiPhysics, FarFieldOverAHalfSpaceIsThePlaneWaveImpedance) {
  struct Case {
    double sigma, lamda, x, y, freq;
  };
  // All three receivers lie many skin depths out: at 100 ohm m and 1000 Hz the skin depth is about
  // 159 m against an offset of 5000 m, roughly 31 of them. The other two cases have about 16.
  for (const Case& c : {Case{0.01, 1.0, 4000.0, 3000.0, 1000.0}, Case{0.01, 2.0, 3000.0, 4000.0, 1000.0},
                        Case{0.1, 1.0, 2000.0, 1500.0, 100.0}}) {
    const Model m({{c.sigma, c.lamda, 0.0}});
    const auto r = csamt1d::evaluate(m, c.x, c.y, c.freq);
    const double rho_x = 1.0 / c.sigma;
    // With lamda = 2 and sigma = 0.01 this is 400 against rho_x = 100, so exchanging the two
    // directions would show.
    const double rho_y = c.lamda * c.lamda / c.sigma;
    EXPECT_NEAR(r.sounding[csamt1d::xy].rho_a / rho_x, 1.0, 0.01) << c.lamda;
    EXPECT_NEAR(r.sounding[csamt1d::yx].rho_a / rho_y, 1.0, 0.01) << c.lamda;
    EXPECT_NEAR(r.sounding[csamt1d::xy].phase_deg, -45.0, 0.5);
    EXPECT_NEAR(r.sounding[csamt1d::yx].phase_deg, 135.0, 0.5);
    // Apparent resistivity goes with the square of the impedance, so a ratio of 1e-3 allows a
    // diagonal element of about 3 percent of the xy one.
    EXPECT_LT(r.sounding[csamt1d::xx].rho_a, 1e-3 * rho_x);
    EXPECT_LT(r.sounding[csamt1d::yy].rho_a, 1e-3 * rho_x);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.freq, c.freq);
  }
}

TEST(ApiSounding, ApparentResistivityAndPhaseStayInTheNormalRange) {
  // Plane-wave impedance of a 100 ohm m half-space at 10 Hz, exp(-i omega t):
  // Z = sqrt(omega mu0 rho) exp(-i pi/4).
  const double f = 10.0;
  const double omega_mu0 = 2.0 * csamt1d::pi * f * csamt1d::mu0;
  const csamt1d::cplx z = std::polar(std::sqrt(omega_mu0 * 100.0), -csamt1d::pi / 4.0);
  EXPECT_NEAR(csamt1d::apparent_resistivity(z, f), 100.0, 1e-12);
  EXPECT_NEAR(csamt1d::phase_degrees(z), -45.0, 1e-12);
  // Exact equality pins the formula down to its rounding, not just its value.
  EXPECT_EQ(csamt1d::apparent_resistivity(z, f), std::norm(z) / omega_mu0);

  struct Case {
    csamt1d::cplx z;
    double rho, phase;
  };
  // The sign of a zero imaginary part selects 180 or -180 degrees. For 3e-160 and 4e-160 the
  // squares sum to 2.5e-319, which is subnormal, so the expected resistivity is 0 while the phase
  // is still atan(4/3).
  const Case cases[] = {
      {{0.0, 0.0}, 0.0, 0.0},
      {{-1.0, 0.0}, 1.0 / omega_mu0, 180.0},
      {{-1.0, -0.0}, 1.0 / omega_mu0, -180.0},
      {{0.0, 2.0}, 4.0 / omega_mu0, 90.0},
      {{1.0, 1e-300}, 1.0 / omega_mu0, 0.0},      // |im/re| below the normal range
      {{-1e-300, 1.0}, 1.0 / omega_mu0, 90.0},
      {{1e-200, -1e-200}, 0.0, -45.0},           // |Z|^2 far below the normal range
      {{3e-160, 4e-160}, 0.0, 53.13010235415598},
  };
  for (const Case& c : cases) {
    // Exception flags are sticky, so they are cleared right before the two calls and read right
    // after them, before the comparisons can raise any.
    std::feclearexcept(FE_ALL_EXCEPT);
    const double rho = csamt1d::apparent_resistivity(c.z, f);
    const double ph = csamt1d::phase_degrees(c.z);
    EXPECT_FALSE(std::fetestexcept(FE_UNDERFLOW | FE_OVERFLOW | FE_INVALID | FE_DIVBYZERO)) << c.z;
    EXPECT_DOUBLE_EQ(rho, c.rho) << c.z;
    EXPECT_NEAR(ph, c.phase, 1e-12) << c.z;
  }
}

// Evaluations share nothing: run side by side they give what they give alone.
TEST(ApiReentrancy, EvaluationsOnManyThreadsMatchOneByOne) {
  const Model m = example_model();
  const Model half({{0.05, 1.2, 0.0}});
  struct Job {
    const Model* model;
    double x, y, f;
  };
  // The first and last jobs are identical, so the same evaluation may also overlap with itself,
  // and several jobs share one Model object.
  const std::vector<Job> jobs = {{&m, 1000.0, 1000.0, 100.0}, {&m, 250.0, -40.0, 3.0},
                                 {&half, 700.0, 900.0, 100.0}, {&m, -600.0, 500.0, 0.01},
                                 {&half, 0.0, 300.0, 10.0},    {&m, 1000.0, 1000.0, 100.0}};
  std::vector<csamt1d::Response> alone;
  for (const Job& j : jobs) alone.push_back(csamt1d::evaluate(*j.model, j.x, j.y, j.f));
  // Sized before the threads start, so each one writes its own element and the storage never
  // moves.
  std::vector<csamt1d::Response> together(jobs.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    // The index is captured by value because the loop changes it while threads run; what is
    // captured by reference outlives them, as they are joined below.
    threads.emplace_back([&, i] { together[i] = csamt1d::evaluate(*jobs[i].model, jobs[i].x, jobs[i].y, jobs[i].f); });
  }
  for (auto& t : threads) t.join();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const auto& a = alone[i].tensor;
    const auto& b = together[i].tensor;
    for (auto [p, q] : {std::pair{a.zxx, b.zxx}, {a.zxy, b.zxy}, {a.zyx, b.zyx}, {a.zyy, b.zyy}, {a.a, b.a}, {a.b, b.b}}) {
      EXPECT_EQ(bits(p.real()), bits(q.real())) << i;
      EXPECT_EQ(bits(p.imag()), bits(q.imag())) << i;
    }
    EXPECT_EQ(bits(alone[i].fields.y.hz.imag()), bits(together[i].fields.y.hz.imag())) << i;
  }
}

}  // namespace
