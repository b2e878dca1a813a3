// Shared helpers of the field-synthesis tests.
#pragma once

#include <array>

#include "common/complex.hpp"
#include "synthesis/fields.hpp"

namespace synthesis_test {

inline constexpr std::array<const char*, 10> component_names = {"x_ex", "x_ey", "x_hx", "x_hy", "x_hz",
                                                                "y_ex", "y_ey", "y_hx", "y_hy", "y_hz"};

// The ten values in the order x_ex .. x_hz, y_ex .. y_hz.
inline std::array<csamt::cplx, 10> components(const csamt::FieldPair& f) {
  return {f.x.ex, f.x.ey, f.x.hx, f.x.hy, f.x.hz, f.y.ex, f.y.ey, f.y.hx, f.y.hy, f.y.hz};
}

}  // namespace synthesis_test
