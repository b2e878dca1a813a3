// Closed-form inverses of the mode matrices: they invert the matrices (the
// residual t t^-1 - I at rounding level, checked against the matrices
// themselves), they match the pivoted elimination, and they refuse a matrix
// whose pivots fall below the tolerance.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <limits>
#include <vector>

#include "csamt1d/errors.hpp"
#include "earth/mode_inverse.hpp"
#include "earth/mode_matrices.hpp"
#include "earth_cases.hpp"
#include "linalg/gauss_jordan_inverse.hpp"
#include "csamt1d/constants.hpp"

namespace csamt {
namespace {

std::string scientific(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2e", v);
  return buf;
}

using earth_test::EarthSample;
using earth_test::set_frequency;
using earth_test::set_model;
using earth_test::set_pair;

constexpr double eps = std::numeric_limits<double>::epsilon();

// max over (i, j) of |(a b - I)_ij| / (sum_k |a_ik| |b_kj|): the backward
// residual of b as an inverse of a, in units of the sizes that meet in each
// element (1 would mean every digit lost).
template <int N>
double inverse_residual(const CMat<N>& a, const CMat<N>& b) {
  double worst = 0.0;
  for (int i = 1; i <= N; ++i) {
    for (int j = 1; j <= N; ++j) {
      cplx s = (i == j) ? cplx(-1.0, 0.0) : cplx(0.0, 0.0);
      double size = (i == j) ? 1.0 : 0.0;
      for (int k = 1; k <= N; ++k) {
        s += a(i, k) * b(k, j);
        size += std::abs(a(i, k)) * std::abs(b(k, j));
      }
      if (size > 0.0) worst = std::max(worst, std::abs(s) / size);
    }
  }
  return worst;
}

// max |b1_ij - b2_ij| / (|row i of b2| |column j of b2|)^(1/2): the
// difference of two inverses in units of the element's natural size.
template <int N>
double inverse_difference(const CMat<N>& b1, const CMat<N>& b2) {
  double row[N] = {}, col[N] = {};
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      row[i - 1] = std::max(row[i - 1], std::abs(b2(i, j)));
      col[j - 1] = std::max(col[j - 1], std::abs(b2(i, j)));
    }
  double worst = 0.0;
  for (int i = 1; i <= N; ++i)
    for (int j = 1; j <= N; ++j) {
      const double scale = std::sqrt(row[i - 1] * col[j - 1]);
      if (scale > 0.0) worst = std::max(worst, std::abs(b1(i, j) - b2(i, j)) / scale);
    }
  return worst;
}

struct ModelCase {
  const char* name;
  std::vector<Layer> layers;
};

// Strong anisotropy (0.25..4), contrasts up to 1e4, thin and thick layers.
const std::vector<ModelCase>& models() {
  static const std::vector<ModelCase> m = {
      {"anisotropic_three", {{0.01, 4.0, 200.0}, {1.0, 0.25, 50.0}, {1e-4, 2.0, 0.0}}},
      {"resistive_cover", {{1e-4, 1.0, 300.0}, {1.0, 3.0, 0.0}}},
      {"thin_layers", {{0.1, 1.0, 1.0}, {0.001, 0.25, 0.5}, {10.0, 4.0, 2.0}, {0.01, 1.0, 0.0}}},
      {"thick_cover", {{0.01, 2.0, 5000.0}, {1.0, 1.0, 0.0}}},
  };
  return m;
}

void load(EarthSample& rec, const ModelCase& c) {
  rec.layers = c.layers;
}

// Wavenumber pairs over 1e-8..1e2 1/m, on and off the axes, plus the radii
// sqrt|ks| of each layer and sqrt|ks|/lamda along x (where u and v turn from
// their static to their inductive behaviour).
std::vector<std::pair<double, double>> pairs_for(const Earth& earth) {
  std::vector<std::pair<double, double>> p;
  const double angles[] = {0.0, 0.3, 0.25 * csamt1d::pi, 1.2, 0.5 * csamt1d::pi};
  for (double lk = -8.0; lk <= 2.01; lk += 1.0)
    for (double a : angles) p.emplace_back(std::pow(10.0, lk) * std::cos(a), std::pow(10.0, lk) * std::sin(a));
  for (int m = 0; m < earth.layer_count(); ++m) {
    const double s = std::sqrt(std::abs(earth.layer_wavenumber_squared(m)));
    for (double a : angles) p.emplace_back(s * std::cos(a), s * std::sin(a));
    p.emplace_back(s / earth.layer(m).anisotropy, 0.0);
  }
  return p;
}

TEST(ClosedFormModeInverse, InvertsTheMatricesAndMatchesTheElimination) {
  EarthSample rec;
  double worst_residual = 0.0, worst_difference = 0.0;
  for (const ModelCase& mc : models()) {
    load(rec, mc);
    for (double freq : {1e-4, 1.0, 1e4}) {
      set_frequency(rec, freq);
      const Earth earth = rec.earth();
      for (const auto& [kx, ky] : pairs_for(earth)) {
        set_pair(rec, kx, ky);
        // Medium -1 is the air, 0.. the layers.
        for (int m = -1; m < earth.layer_count(); ++m) {
          SCOPED_TRACE(::testing::Message() << mc.name << " f " << freq << " (" << kx << ", " << ky << ") medium " << m);
          const ModeMatrices mm =
              m < 0 ? air_mode_matrices(earth, rec.pair) : layer_mode_matrices(earth, rec.pair, m, false);
          const ModeSolver s(mm, rec.pair);
          const CMat<4> y = s.y_inverse();
          const CMat<6> x = s.x_inverse();
          const double r = std::max(inverse_residual(mm.y_modes, y), inverse_residual(mm.x_modes, x));
          EXPECT_LT(r, 8.0 * eps);
          const double d = std::max(inverse_difference(y, gauss_jordan_inverse(mm.y_modes)),
                                    inverse_difference(x, gauss_jordan_inverse(mm.x_modes)));
          EXPECT_LT(d, 1e-12);
          worst_residual = std::max(worst_residual, r);
          worst_difference = std::max(worst_difference, d);
        }
      }
    }
  }
  RecordProperty("worst_residual", scientific(worst_residual));
  RecordProperty("worst_difference", scientific(worst_difference));
}

// The closed form refuses exactly where the elimination does: the air at
// kr = k0 (u0 = 0, no inverse at all) and a layer so conductive that its pivot
// u/ks ~ 1/sqrt(ks) is below 1e-15; a sound layer at the same pair is accepted.
TEST(ClosedFormModeInverse, SingularPivotsThrowLikeTheElimination) {
  EarthSample rec;
  set_model(rec, {{1e40, 1.0, 100.0}, {0.01, 1.0, 0.0}});
  set_frequency(rec, 1e4);
  const Earth earth = rec.earth();

  WavenumberPair on_circle;  // kr^2 = k0^2 exactly
  on_circle.kx2 = on_circle.kr2 = earth.k0_squared().real();
  on_circle.kx = on_circle.kr = std::sqrt(on_circle.kr2);
  const ModeMatrices air = air_mode_matrices(earth, on_circle);
  ASSERT_EQ(air.gamma_u, cplx(0.0, 0.0));
  EXPECT_THROW(ModeSolver(air, on_circle), csamt1d::SingularMatrixError);
  EXPECT_THROW(gauss_jordan_inverse(air.x_modes), csamt1d::SingularMatrixError);

  set_pair(rec, 1e-3, 2e-3);
  const ModeMatrices metal = layer_mode_matrices(earth, rec.pair, 0, true);
  EXPECT_THROW(ModeSolver(metal, rec.pair), csamt1d::SingularMatrixError);
  EXPECT_THROW(gauss_jordan_inverse(metal.y_modes), csamt1d::SingularMatrixError);
  for (EarthSolve solve : {EarthSolve::standard, EarthSolve::legacy_grid}) {
    EXPECT_THROW(surface_coefficients(earth, rec.pair, nullptr, solve), csamt1d::SingularMatrixError);
  }

  const ModeMatrices sound = layer_mode_matrices(earth, rec.pair, 1, false);
  EXPECT_NO_THROW(ModeSolver(sound, rec.pair));
  // A zero v (not reachable with a conducting layer, whose ks is imaginary)
  // has no inverse.
  ModeMatrices no_v = sound;
  no_v.gamma_v = cplx(0.0, 0.0);
  EXPECT_THROW(ModeSolver(no_v, rec.pair), csamt1d::SingularMatrixError);
}

}  // namespace
}  // namespace csamt
