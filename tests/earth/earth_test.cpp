// The earth at one frequency: the layers it copies from the model and the air
// quantities it forms once, checked against their closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <stdexcept>
#include <vector>

#include "earth/earth.hpp"
#include "earth_cases.hpp"
#include "csamt1d/constants.hpp"

namespace csamt {
namespace {

TEST(Earth, AirQuantitiesAreTheClosedForms) {
  earth_test::EarthSample s;
  earth_test::set_model(s, {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
  for (double f : {1e4, 1.0, 1e-4}) {
    const Earth e(s.layers, f);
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
  EXPECT_NEAR(Earth(s.layers, 1e4).k0_squared().real(), 4.3925e-08, 0.00005e-08);
}

TEST(Earth, CopiesTheLayersTopFirstAndIgnoresTheBasementThickness) {
  std::vector<Layer> layers = {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 0.8, 99.0}};
  const Earth e(layers, 10.0);
  ASSERT_EQ(e.layer_count(), 3);
  ASSERT_EQ(e.layers().size(), 3u);
  EXPECT_EQ(e.layer(0).sigma, 0.01);
  EXPECT_EQ(e.layer(0).thickness, 500.0);
  EXPECT_EQ(e.layer(1).sigma, 0.1);
  EXPECT_EQ(e.layer(1).anisotropy, 1.5);
  EXPECT_EQ(e.layer(1).thickness, 300.0);
  EXPECT_EQ(e.layer(2).anisotropy, 0.8);
  EXPECT_EQ(e.layer(2).thickness, 0.0);
  EXPECT_EQ(&e.layers()[1], &e.layer(1));
  // ks = i omega mu0 sigma.
  const double omega_mu0 = 2.0 * csamt1d::pi * 10.0 * csamt1d::mu0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(e.layer_wavenumber_squared(i).real(), 0.0);
    EXPECT_NEAR(e.layer_wavenumber_squared(i).imag(), omega_mu0 * e.layer(i).sigma, 1e-15 * omega_mu0) << i;
  }
  layers[1].sigma = 7.0;  // the earth is a copy: later edits of the layers do not reach it
  EXPECT_EQ(e.layer(1).sigma, 0.1);
}

TEST(Earth, RefusesALayerCountOutsideOneToThirtyThree) {
  const std::vector<Layer> none;
  EXPECT_THROW(Earth(none, 1.0), std::invalid_argument);
  const std::vector<Layer> too_many(34, Layer{0.1, 1.0, 10.0});
  EXPECT_THROW(Earth(too_many, 1.0), std::invalid_argument);
  EXPECT_NO_THROW(Earth(std::span<const Layer>(too_many).first(33), 1.0));
}

}  // namespace
}  // namespace csamt
