// The polar integration (angular harmonics and order-n Hankel transforms)
// against what it does not contain: the isotropic Hankel path, the x <-> y
// mirror of an earth whose layers are isotropic in the horizontal plane, its
// own convergence in the number of directions and orders, and valid earths
// with floating-point traps armed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cfenv>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "csamt1d/constants.hpp"
#include "earth/earth.hpp"
#include "hankel/hankel.hpp"
#include "transform/order_filters.hpp"
#include "polar/polar.hpp"

namespace {

namespace pl = csamt::polar;

// sigma, lamda, thickness per layer.
std::vector<csamt::Layer> layer_model(const std::vector<std::array<double, 3>>& layers) {
  std::vector<csamt::Layer> lm;
  for (const auto& l : layers) lm.push_back({l[0], l[1], l[2]});
  return lm;
}

double scaled_e(const csamt::Fields& a, const csamt::Fields& b) {
  auto one = [](const csamt::DipoleFields& p, const csamt::DipoleFields& q) {
    return std::max(std::abs(p.ex - q.ex), std::abs(p.ey - q.ey)) / std::max(std::abs(q.ex), std::abs(q.ey));
  };
  return std::max(one(a.x, b.x), one(a.y, b.y));
}
double scaled_h(const csamt::Fields& a, const csamt::Fields& b) {
  auto one = [](const csamt::DipoleFields& p, const csamt::DipoleFields& q) {
    const double s = std::max({std::abs(q.hx), std::abs(q.hy), std::abs(q.hz)});
    return std::max({std::abs(p.hx - q.hx), std::abs(p.hy - q.hy), std::abs(p.hz - q.hz)}) / s;
  };
  return std::max(one(a.x, b.x), one(a.y, b.y));
}

const std::vector<pl::Receiver> receivers{{0.8, 0.6},     {30.0, 10.0},   {1000.0, 1000.0}, {1000.0, 0.0},
                                           {6928.0, 4000.0}, {-3000.0, 7400.0}, {0.0, 20000.0}};

// On an isotropic earth the kernels hold harmonics 0, 1, 2 only, so the test
// checks the harmonic bookkeeping (parities, i^n, cos/sin of the azimuth), the
// order-0..2 filters, the branch-point split and the static subtraction
// against the TE/TM Hankel transforms written separately.
TEST(Isotropic, AgreesWithTheHankelPathAtEveryAzimuthAndTheEstimateCoversTheDifference) {
  // The example's structure, and a cover 1e4 times more resistive than the
  // layer below, where the static part (the cover's images over the better
  // conductor, their alternating sum closed by an Euler average) is thousands
  // of times the field at 1-2 km: the Hankel path sums its images apart.
  const std::vector<std::vector<std::array<double, 3>>> earths{
      {{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}},
      {{1e-4, 1.0, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}}};
  std::vector<csamt::hankel::Receiver> hr;
  for (const auto& r : receivers) hr.push_back({r.x, r.y});
  struct Case {
    double freq, tol_e, tol_h;
  };
  // Measured: 1e-5 at 10 kHz and 6e-7 at 1 kHz at 20 km (the branch-point
  // split and the Hankel path's own error), 2e-9 at 1 Hz and below on the
  // first earth, 1e-7 on the second.
  for (const auto& layers : earths) {
    for (const Case c : {Case{1e4, 2e-5, 2e-5}, Case{1e3, 2e-6, 2e-6}, Case{1.0, 3e-7, 3e-7}, Case{1e-4, 3e-7, 3e-7}}) {
      const csamt::Earth earth(layer_model(layers), c.freq);
      const auto got = pl::fields(earth, receivers, {8, 8});
      const auto ref = csamt::hankel::fields(earth, hr);
      for (std::size_t i = 0; i < receivers.size(); ++i) {
        const csamt::Fields& r = ref[i].fields;
        const double ee = scaled_e(got[i].fields, r), eh = scaled_h(got[i].fields, r);
        SCOPED_TRACE(::testing::Message() << "sigma1 " << layers[0][0] << ", f " << c.freq << " at (" << receivers[i].x
                                          << ", " << receivers[i].y << ")");
        EXPECT_LT(ee, c.tol_e);
        EXPECT_LT(eh, c.tol_h);
        // The estimate bounds the difference, allowing for the Hankel path's own 1e-6.
        EXPECT_LT(ee, got[i].error_e + 2e-6);
      }
    }
  }
}

// Receivers 12-50 km from the source at 1-3 kHz on four isotropic earths
// (the rows of tests/hankel/fixtures/far_reference.txt, from the independent
// reference tools/hankel_filter/reference.py): there the fields have fallen
// far below what the kernels carry, the estimate of the filter sums exceeds
// ten times the target and the kernels are transformed again along the real
// k axis; under the conductive cover (0.5 S/m, 20 m) the pole of the TM air
// wave lies at |u0| ~ 1e-3 k0, and the nodes kept near k0 decide the fields
// (dropping those below 1e-4 k0 costs 1e-5 .. 4e-5).  Every row meets the
// target and the estimate bounds the error.
TEST(Isotropic, FarReceiversMeetTheTargetAgainstTheIndependentReference) {
  std::ifstream in(CSAMT_TEST_DIR "/../hankel/fixtures/far_reference.txt");
  ASSERT_TRUE(in) << "tests/hankel/fixtures/far_reference.txt";
  const auto earth_of = [](const std::string& name) -> std::vector<std::array<double, 3>> {
    if (name == "conductive_cover") return {{0.5, 1.0, 20.0}, {1e-3, 1.0, 0.0}};
    if (name == "three_layer") return {{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}};
    if (name == "resistive_cover") return {{1e-4, 1.0, 50.0}, {1.0, 1.0, 0.0}};
    return {{0.01, 1.0, 0.0}};
  };
  std::string line;
  int rows = 0;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    double x = 0.0, y = 0.0, f = 0.0;
    ls >> name >> x >> y >> f;
    std::array<std::complex<double>, 10> v;
    for (auto& c : v) {
      double re = 0.0, im = 0.0;
      ls >> re >> im;
      c = {re, im};
    }
    if (!ls) continue;
    ++rows;
    csamt::Fields ref;
    ref.x = {v[0], v[1], v[2], v[3], v[4]};
    ref.y = {v[5], v[6], v[7], v[8], v[9]};
    const csamt::Earth earth(layer_model(earth_of(name)), f);
    const auto got = pl::fields(earth, {{x, y}});
    const double e = scaled_e(got[0].fields, ref), h = scaled_h(got[0].fields, ref);
    const double target = f > 1000.0 ? 1e-5 : 1e-6;
    SCOPED_TRACE(::testing::Message() << name << ", f " << f << " at (" << x << ", " << y << ")");
    EXPECT_LT(e, target);
    EXPECT_LT(h, target);
    EXPECT_LT(e, got[0].error_e);
    EXPECT_LT(h, got[0].error_h);
  }
  EXPECT_GE(rows, 8);
}

// Layers isotropic in the horizontal plane: the fields of the y-directed
// dipole at (y, x) are those of the x-directed dipole at (x, y) mirrored in
// the line x = y (E components swap; H, a pseudovector, swaps with a change
// of sign; Hz changes sign), to rounding (1e-8: the static closed form is
// added to a remainder that cancels part of it).
TEST(Mirror, HorizontallyIsotropicEarthIsSymmetricInTheLineXEqualsY) {
  const std::vector<std::array<double, 3>> layers{{0.01, 1.0, 50.0}, {1.0, 1.0, 20.0}, {0.001, 1.0, 0.0}};
  const csamt::Earth earth(layer_model(layers), 10.0);
  const std::vector<pl::Receiver> a{{300.0, 40.0}, {7000.0, -2500.0}};
  const std::vector<pl::Receiver> b{{40.0, 300.0}, {-2500.0, 7000.0}};
  const auto fa = pl::fields(earth, a, {8, 8});
  const auto fb = pl::fields(earth, b, {8, 8});
  for (std::size_t i = 0; i < a.size(); ++i) {
    const csamt::DipoleFields& p = fa[i].fields.x;
    const csamt::DipoleFields& q = fb[i].fields.y;
    const double se = std::max(std::abs(p.ex), std::abs(p.ey));
    const double sh = std::max({std::abs(p.hx), std::abs(p.hy), std::abs(p.hz)});
    EXPECT_LT(std::abs(p.ex - q.ey) / se, 1e-8);
    EXPECT_LT(std::abs(p.ey - q.ex) / se, 1e-8);
    EXPECT_LT(std::abs(p.hx + q.hy) / sh, 1e-8);
    EXPECT_LT(std::abs(p.hy + q.hx) / sh, 1e-8);
    EXPECT_LT(std::abs(p.hz + q.hz) / sh, 1e-8);
  }
}

// The example's anisotropic middle layer (lamda 1.5): doubling the directions
// and the orders moves the fields by no more than 5e-7 (measured 1.3e-7: the harmonics of a
// lamda 1.5 layer below an isotropic cover decay fast; filters off by 1e-5 ..
// 8e-3 at orders 16-25 move it by 3.7e-6).
TEST(Anisotropic, ExampleModelConvergesInDirectionsAndOrders) {
  const std::vector<std::array<double, 3>> layers{{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}};
  for (double f : {1e3, 1e-2}) {
    const csamt::Earth earth(layer_model(layers), f);
    const auto coarse = pl::fields(earth, receivers, {12, 20});
    const auto fine = pl::fields(earth, receivers, {24, 40});
    for (std::size_t i = 0; i < receivers.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "f " << f << " at (" << receivers[i].x << ", " << receivers[i].y << ")");
      EXPECT_LT(scaled_e(coarse[i].fields, fine[i].fields), 5e-7);
      EXPECT_LT(scaled_h(coarse[i].fields, fine[i].fields), 5e-7);
    }
  }
}

// Strongly anisotropic covers, at the directions and orders options_for
// takes for them, against 96 directions and orders 192 (the shared filters'
// own error is what the isotropic test above and filter b bound): within 1e-6 of the
// largest field of a dipole, with the estimate above the difference.  The
// lamda 3 cover near the y axis is where kernels that drop the layers below
// 12/kr (although its galvanic mode decays like ky/3) jump: filters a and b
// differ by 0.12 of |E| at (0, 1500) m with such kernels.  The lamda 4 and 1/4
// covers need more than M 32 and N 64 (1.6e-4 there).
TEST(Anisotropic, StrongCoversConvergeAtTheChosenDirectionsAndOrders) {
  struct Case {
    const char* what;
    std::vector<std::array<double, 3>> layers;
    int directions, orders;  // what options_for must choose
  };
  const Case cases[] = {
      {"lamda 3 cover", {{0.01, 3.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}, 32, 64},
      {"lamda 4 cover", {{0.01, 4.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}, 40, 80},
      {"lamda 1/4 cover", {{0.01, 0.25, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}, 48, 96},
      // Resistive covers over a conductor 1e4 times better: the cover's static
      // field is thousands of times the field at 1-2 km.  With a single image
      // in the static part and a basement that changed with the azimuth of k
      // these erred by 3.6e-5 (lamda 2) and 6e-5 (lamda 1/3), estimates short.
      {"lamda 2 cover, 1e-4 S/m over 1 S/m", {{1e-4, 2.0, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}}, 32, 64},
      {"lamda 1/3 cover, 1e-4 S/m over 1 S/m", {{1e-4, 1.0 / 3.0, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}}, 40, 80},
  };
  const std::vector<pl::Receiver> rx{{0.0, 1500.0}, {300.0, 300.0}, {1000.0, 1000.0}, {5000.0, 0.0}, {-200.0, 1400.0}};
  for (const Case& c : cases) {
    for (double f : {1.0, 300.0}) {
      const csamt::Earth earth(layer_model(c.layers), f);
      const pl::Options chosen = pl::options_for(earth);
      EXPECT_EQ(chosen.directions, c.directions) << c.what;
      EXPECT_EQ(chosen.orders, c.orders) << c.what;
      const auto got = pl::fields(earth, rx);
      const auto fine = pl::fields(earth, rx, {96, 192});
      for (std::size_t i = 0; i < rx.size(); ++i) {
        SCOPED_TRACE(::testing::Message() << c.what << ", f " << f << " at (" << rx[i].x << ", " << rx[i].y << ")");
        const double de = scaled_e(got[i].fields, fine[i].fields), dh = scaled_h(got[i].fields, fine[i].fields);
        EXPECT_LT(de, 1e-6);
        EXPECT_LT(dh, 1e-6);
        EXPECT_LT(de, got[i].error_e);
        EXPECT_LT(dh, got[i].error_h);
        EXPECT_LT(got[i].error_e, 3e-6);
      }
    }
  }
}

// The ends of the supported range, in the cover and below it: at the
// defaults within 1e-6 of a run with 64 more directions and 72 more orders
// (the harmonics of a lamda 10 or 1/10 layer fall by exp(-0.100) per order,
// so the refined run is some 1e-3 closer), with the estimate above the
// difference and no more than 1e-4.  Measured: 2e-7 (lamda 10 cover), 5e-8
// (1/10 cover), 1e-8 .. 1e-7 at depth; the estimates 1e-6 .. 3e-5.
TEST(Anisotropic, ExtremeAnisotropyConvergesAtTheDefaults) {
  struct Case {
    const char* what;
    std::vector<std::array<double, 3>> layers;
    double freq;
  };
  const Case cases[] = {
      {"lamda 10 cover", {{0.01, 10.0, 200.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}, 1.0},
      {"lamda 1/10 cover", {{0.01, 0.1, 200.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}}, 100.0},
      {"lamda 10 basement", {{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 10.0, 0.0}}, 1.0},
      {"lamda 1/10 middle layer", {{0.01, 1.0, 500.0}, {0.1, 0.1, 300.0}, {0.002, 1.0, 0.0}}, 1.0},
  };
  const std::vector<pl::Receiver> rx{{1.0, 0.5}, {0.0, 1500.0}, {5000.0, 0.0}, {6928.0, 4000.0}, {0.0, 20000.0}};
  for (const Case& c : cases) {
    const csamt::Earth earth(layer_model(c.layers), c.freq);
    const pl::Options d = pl::options_for(earth);
    const auto got = pl::fields(earth, rx);
    const auto fine = pl::fields(earth, rx, {d.directions + 64, std::min(d.orders + 72, pl::order_filter_max_order())});
    for (std::size_t i = 0; i < rx.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << c.what << " at (" << rx[i].x << ", " << rx[i].y << "), M " << d.directions
                                        << " N " << d.orders);
      const double de = scaled_e(got[i].fields, fine[i].fields), dh = scaled_h(got[i].fields, fine[i].fields);
      EXPECT_LT(de, 1e-6);
      EXPECT_LT(dh, 1e-6);
      EXPECT_LT(de, got[i].error_e);
      EXPECT_LT(dh, got[i].error_h);
      EXPECT_LT(got[i].error_e, 1e-4);
      EXPECT_LT(got[i].error_h, 1e-4);
    }
  }
}

// A cover 1e6 times more resistive than the conductor below it at lamda 10,
// receivers at 5-7 km, 1 Hz: the electric kernels' remainder (the kernel less
// the cover's static term, some 1e13 times the field here) holds harmonics
// that matter up to order ~200 and above them only the rounding of the double
// samples.  Those orders are cut, so with more orders than that (280 by
// default, 320) the fields stay the same to rounding; summed, the noise moved
// E by up to 1e-4 between 280 and 320 orders.  Against 64 more directions E
// agrees within 1e-5 (measured 8.1e-6: the noise in the orders that stay,
// which moves with M, is not yet below 1e-6) and below the estimate, H within
// 1e-6.
TEST(Anisotropic, ResistiveCoverHarmonicsStopAtTheRoundingFloor) {
  const csamt::Earth earth(layer_model({{1e-6, 10.0, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}}), 1.0);
  const pl::Options chosen = pl::options_for(earth);
  const std::vector<pl::Receiver> rx{{5000.0, 0.0}, {6000.0, 3500.0}, {0.0, 7000.0}, {6928.0, 4000.0}};
  const auto got = pl::fields(earth, rx);
  const auto fine = pl::fields(earth, rx, {chosen.directions + 64, chosen.orders});
  const auto more_orders = pl::fields(earth, rx, {chosen.directions + 64, 320});
  for (std::size_t i = 0; i < rx.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "at (" << rx[i].x << ", " << rx[i].y << ")");
    const double de = scaled_e(got[i].fields, fine[i].fields), dh = scaled_h(got[i].fields, fine[i].fields);
    EXPECT_LT(de, 1e-5);
    EXPECT_LT(dh, 1e-6);
    EXPECT_LT(de, got[i].error_e);
    EXPECT_LT(dh, got[i].error_h);
    EXPECT_LT(scaled_e(more_orders[i].fields, fine[i].fields), 1e-9);
    EXPECT_LT(scaled_h(more_orders[i].fields, fine[i].fields), 1e-9);
  }
}

// Too few directions for the orders kept: the quadrant midpoint rule adds
// harmonic 4M - n to harmonic n, which filter b and the earlier truncation do
// not see (both use the same aliased harmonics).  On a lamda 6 cover at M 40,
// N 120 (orders above 80 carry a lower harmonic aliased onto them) and M 48,
// N 128 (4M - N = 64), the fields err by 0.1 and 2e-3 (options_for: M 60,
// N 120); the estimate must still lie above the error, not at the filters'
// floor.
TEST(Anisotropic, EstimateSeesAliasingOfTooFewDirections) {
  const std::vector<std::array<double, 3>> layers{{0.01, 6.0, 200.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}};
  const csamt::Earth earth(layer_model(layers), 1.0);
  const std::vector<pl::Receiver> rx{{30.0, 10.0}, {0.0, 1500.0}, {1000.0, 1000.0}, {5000.0, 0.0}};
  const auto fine = pl::fields(earth, rx, {96, 192});
  for (const pl::Options o : {pl::Options{40, 120}, pl::Options{48, 128}}) {
    const auto got = pl::fields(earth, rx, o);
    double worst = 0.0;
    for (std::size_t i = 0; i < rx.size(); ++i) {
      SCOPED_TRACE(::testing::Message() << "M " << o.directions << " N " << o.orders << " at (" << rx[i].x << ", "
                                        << rx[i].y << ")");
      const double de = scaled_e(got[i].fields, fine[i].fields), dh = scaled_h(got[i].fields, fine[i].fields);
      worst = std::max(worst, de);
      EXPECT_LT(de, got[i].error_e);
      EXPECT_LT(dh, got[i].error_h);
    }
    EXPECT_GT(worst, 1e-3) << "M " << o.directions << " N " << o.orders << ": the case must alias";
  }
}

// Beyond the measured range options_for (and the fields at its defaults)
// refuse the earth, naming the layer and its anisotropy; the ends of the range
// are accepted.
TEST(Input, RefusesAnisotropyBeyondTheMeasuredRange) {
  struct Case {
    std::vector<std::array<double, 3>> layers;
    const char* layer_text;  // nullptr: accepted
    const char* value_text;
  };
  const Case cases[] = {
      {{{0.01, 1.0, 200.0}, {0.1, 12.0, 300.0}, {0.002, 1.0, 0.0}}, "layer 2", "anisotropy 12"},
      {{{0.01, 0.05, 200.0}, {0.1, 1.0, 0.0}}, "layer 1", "anisotropy 0.05"},
      {{{0.01, 1.0, 200.0}, {0.1, 1.0, 300.0}, {0.002, 10.5, 0.0}}, "layer 3", "anisotropy 10.5"},
      {{{0.01, 10.0, 200.0}, {0.1, 0.1, 0.0}}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const csamt::Earth earth(layer_model(c.layers), 1.0);
    if (c.layer_text == nullptr) {
      EXPECT_NO_THROW(pl::check(earth));
      EXPECT_EQ(pl::options_for(earth).orders, 248);
      continue;
    }
    for (int call = 0; call < 2; ++call) {
      try {
        if (call == 0)
          pl::options_for(earth);
        else
          pl::fields(earth, {{100.0, 0.0}});
        ADD_FAILURE() << c.layer_text << ": no refusal";
      } catch (const std::invalid_argument& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find(c.layer_text), std::string::npos) << what;
        EXPECT_NE(what.find(c.value_text), std::string::npos) << what;
        EXPECT_NE(what.find("0.1 .. 10"), std::string::npos) << what;
      }
    }
  }
}

// A uniform anisotropic half-space at 0.1 mHz and offsets up to 100 m, where
// induction changes the fields by (k r)^2 < 1e-7: the electric fields are the
// second derivatives of the static potential
//   V = 1 / (2 pi sqrt(sx sy sz) sqrt(x^2/sx + y^2/sy)),
// here written out by finite differences of V, against the library's kernels
// integrated over harmonics (the polar path takes this static kernel out and
// adds it back, so the test checks both that the library's kernels tend to it
// and that the closed form added back is its transform).
TEST(HalfSpace, StaticAnisotropicPotentialAtLowFrequency) {
  for (double lamda : {2.0, 0.5}) {
    const double sigma = 0.01, sx = sigma, sy = sigma / (lamda * lamda), sz = sigma;
    const csamt::Earth earth(layer_model({{sigma, lamda, 0.0}}), 1e-4);
    const std::vector<pl::Receiver> rx{{1.0, 0.0}, {0.6, 0.8}, {30.0, 10.0}, {-20.0, 70.0}};
    const auto got = pl::fields(earth, rx, {16, 40});
    auto v = [&](double x, double y) { return 1.0 / (2.0 * csamt1d::pi * std::sqrt(sx * sy * sz) * std::sqrt(x * x / sx + y * y / sy)); };
    for (std::size_t i = 0; i < rx.size(); ++i) {
      const double x = rx[i].x, y = rx[i].y, h = 1e-3 * std::hypot(x, y);
      const double vxx = (v(x + h, y) - 2.0 * v(x, y) + v(x - h, y)) / (h * h);
      const double vyy = (v(x, y + h) - 2.0 * v(x, y) + v(x, y - h)) / (h * h);
      const double vxy = (v(x + h, y + h) - v(x + h, y - h) - v(x - h, y + h) + v(x - h, y - h)) / (4.0 * h * h);
      const csamt::Fields& f = got[i].fields;
      const double s = std::max({std::abs(vxx), std::abs(vxy), std::abs(vyy)});
      SCOPED_TRACE(::testing::Message() << "lamda " << lamda << " at (" << x << ", " << y << ")");
      // Finite differences of step 1e-3 r: truncation about 1e-6 of the field.
      EXPECT_LT(std::abs(f.x.ex - vxx) / s, 1e-5);
      EXPECT_LT(std::abs(f.x.ey - vxy) / s, 1e-5);
      EXPECT_LT(std::abs(f.y.ex - vxy) / s, 1e-5);
      EXPECT_LT(std::abs(f.y.ey - vyy) / s, 1e-5);
    }
  }
}

TEST(Input, RefusesReceiversAtTheSourceAndOptionsOutOfRange) {
  const csamt::Earth earth(layer_model({{0.01, 1.0, 0.0}}), 1.0);
  EXPECT_THROW(pl::fields(earth, {{0.001, 0.0}}), std::invalid_argument);
  EXPECT_THROW(pl::fields(earth, {{2e6, 0.0}}), std::invalid_argument);
  EXPECT_THROW(pl::fields(earth, {{NAN, 1.0}}), std::invalid_argument);
  EXPECT_THROW(pl::fields(earth, {{1.0, 1.0}}, {0, 8}), std::invalid_argument);
  EXPECT_THROW(pl::fields(earth, {{1.0, 1.0}}, {8, 1000}), std::invalid_argument);
  EXPECT_TRUE(pl::fields(earth, {}).empty());
}

TEST(Traps, NoFloatingPointExceptionOnValidEarths) {
  const std::vector<std::vector<std::array<double, 3>>> earths{
      {{1e-4, 4.0, 0.0}},
      {{10.0, 0.25, 10.0}, {1e-4, 1.0, 0.0}},
      {{1e-4, 0.25, 1000.0}, {10.0, 4.0, 1000.0}, {0.01, 1.0, 0.0}},
      {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}}};
  const std::vector<pl::Receiver> rx{{1.0, 0.0}, {0.6, -0.8}, {3e3, -4e3}, {0.0, 2e4}};
  feclearexcept(FE_ALL_EXCEPT);
  feenableexcept(FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW | FE_INVALID);
  std::size_t count = 0;
  for (const auto& e : earths)
    for (double f : {1e-4, 1.0, 1e4}) count += pl::fields(csamt::Earth(layer_model(e), f), rx, {8, 16}).size();
  // At the defaults, with the harmonic bound of the estimate: the slowest
  // decay per order (lamda 10, 1/10) and nearly none (lamda 1.0001: ratio 0.007).
  const std::vector<std::vector<std::array<double, 3>>> strong{
      {{0.01, 10.0, 200.0}, {0.1, 1.0, 0.0}}, {{1e-5, 0.1, 200.0}, {1.0, 1.0, 0.0}}, {{0.01, 1.0001, 0.0}}};
  for (const auto& e : strong)
    for (double f : {1e-4, 1e4}) count += pl::fields(csamt::Earth(layer_model(e), f), rx).size();
  fedisableexcept(FE_ALL_EXCEPT);
  EXPECT_EQ(count, (earths.size() + strong.size()) * 2 * rx.size() + earths.size() * rx.size());
}

}  // namespace
