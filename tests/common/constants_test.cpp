// The constants every path forms its wavenumbers with, and the one receiver
// guard.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

#include "common/constants.hpp"

namespace {

// The literal carries enough digits to be the double nearest pi, and mu0 is
// 4 pi 1e-7 H/m formed from that double (the SI value before 2019, to which
// the model's skin depths and apparent resistivities are referred).
TEST(Constants, PiIsTheNearestDoubleAndMu0IsFourPiTimes1e7) {
  EXPECT_EQ(csamt::pi, std::numbers::pi);
  EXPECT_EQ(csamt::mu0, 4.0e-7 * std::numbers::pi);
  EXPECT_NEAR(csamt::mu0, 1.2566370614359173e-6, 1e-21);
  EXPECT_EQ(csamt::eps0, 8.854e-12);
}

// One shape for every path: a circle of 0.01 m.  Points of the 0.01 m square
// outside the circle are taken; the rim itself is outside.
TEST(Constants, ReceiverGuardIsACircleOfOneCentimetre) {
  struct Case {
    double x, y;
    bool inside;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const Case cases[] = {
      {0.0, 0.0, true},       {0.0099, 0.0, true},    {0.0, -0.0099, true},  {0.007, 0.007, true},
      {0.01, 0.0, false},     {0.0, -0.01, false},    {0.008, 0.008, false}, {0.0095, -0.0095, false},
      {1.0, 0.0, false},      {nan, 0.0, false},      {1e300, 1e300, false},
  };
  for (const Case& c : cases) EXPECT_EQ(csamt::within_guard(c.x, c.y), c.inside) << c.x << ", " << c.y;
}

}  // namespace
