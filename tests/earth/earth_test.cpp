// The earth at one frequency: the layers it copies from the model and the air
// quantities it forms once, checked against their closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "earth/earth.hpp"
#include "earth_cases.hpp"
#include "csamt1d/constants.hpp"

namespace csamt {
namespace {

TEST(Earth, AirQuantitiesAreTheClosedForms) {
  earth_test::EarthSample s;
  earth_test::set_model(s, {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
  for (double f : {1e4, 1.0, 1e-4}) {
    const Earth e(s.model, f);
    const double omega = 2.0 * csamt1d::pi * f;
    const double k0sq = omega * omega * csamt1d::mu0 * csamt1d::eps0;  // 4.3925e-08 at 10 kHz
    EXPECT_NEAR(e.k0_squared().real(), k0sq, 1e-15 * k0sq) << f;
    EXPECT_EQ(e.k0_squared().imag(), 0.0);
    EXPECT_NEAR(e.k0().real(), std::sqrt(k0sq), 1e-15 * std::sqrt(k0sq));
    EXPECT_EQ(e.k0().imag(), 0.0);
    // alpha0 = -i omega eps0.
    EXPECT_NEAR(e.air_term().imag(), -omega * csamt1d::eps0, 1e-15 * omega * csamt1d::eps0);
    EXPECT_EQ(e.air_term().real(), 0.0);
    EXPECT_EQ(e.frequency(), f);
  }
  EXPECT_NEAR(Earth(s.model, 1e4).k0_squared().real(), 4.3925e-08, 0.00005e-08);
}

TEST(Earth, CopiesTheLayersAndIgnoresTheBasementThickness) {
  earth_test::EarthSample s;
  earth_test::set_model(s, {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 0.8, 99.0}});
  const Earth e(s.model, 10.0);
  ASSERT_EQ(e.layer_count(), 3);
  EXPECT_EQ(e.layer(2).sigma, 0.1);
  EXPECT_EQ(e.layer(2).anisotropy, 1.5);
  EXPECT_EQ(e.layer(2).thickness, 300.0);
  EXPECT_EQ(e.layer(3).anisotropy, 0.8);
  EXPECT_EQ(e.layer(3).thickness, 0.0);
  // ks = i omega mu0 sigma.
  const double omega_mu0 = 2.0 * csamt1d::pi * 10.0 * csamt1d::mu0;
  for (int m = 1; m <= 3; ++m) {
    EXPECT_EQ(e.layer_wavenumber_squared(m).real(), 0.0);
    EXPECT_NEAR(e.layer_wavenumber_squared(m).imag(), omega_mu0 * e.layer(m).sigma, 1e-15 * omega_mu0) << m;
  }
  s.model.par(4) = 7.0;  // the earth is a copy: later edits of the model do not reach it
  EXPECT_EQ(e.layer(2).sigma, 0.1);
}

TEST(Earth, RefusesALayerCountOutsideOneToThirtyThree) {
  LayerModel m;
  m.mcap = 0;
  EXPECT_THROW(Earth(m, 1.0), std::invalid_argument);
  m.mcap = 34;
  EXPECT_THROW(Earth(m, 1.0), std::invalid_argument);
}

}  // namespace
}  // namespace csamt
