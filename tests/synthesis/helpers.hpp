// Shared helpers of the field-synthesis tests.
#pragma once

#include <algorithm>
#include <array>

#include "common/complex.hpp"
#include "synthesis/fields.hpp"

namespace synthesis_test {

inline constexpr std::array<const char*, 10> component_names = {"x_ex", "x_ey", "x_hx", "x_hy", "x_hz",
                                                                "y_ex", "y_ey", "y_hx", "y_hy", "y_hz"};

// The ten values in the order x_ex .. x_hz, y_ex .. y_hz.
inline std::array<csamt::cplx, 10> components(const csamt::Fields& f) {
  return {f.x.ex, f.x.ey, f.x.hx, f.x.hy, f.x.hz, f.y.ex, f.y.ey, f.y.hx, f.y.hy, f.y.hz};
}

}  // namespace synthesis_test

#include <initializer_list>

#include <vector>

#include "earth/earth.hpp"

namespace synthesis_test {

// A model of the given layers, top first, the last one the basement (its
// thickness unused).
inline std::vector<csamt::Layer> model(std::initializer_list<csamt::Layer> layers) { return layers; }

// The shipped example: 0.01 S/m over 500 m, 0.1 S/m (lamda 1.5) over 300 m, 0.002 S/m basement.
inline std::vector<csamt::Layer> example_model() {
  return model({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
}

inline std::vector<csamt::Layer> half_space(double sigma, double lamda = 1.0) { return model({{sigma, lamda, 0.0}}); }

inline double max_abs(std::initializer_list<csamt::cplx> vs) {
  double m = 0.0;
  for (csamt::cplx v : vs) m = std::max(m, std::abs(v));
  return m;
}

}  // namespace synthesis_test
