// Angles in degrees, as the survey's azimuths and rotations are given.
#pragma once

#include <cmath>

#include "common/constants.hpp"

namespace csamt {

// cos and sin of an angle in degrees, exactly (0, +-1) at multiples of 90 so
// that quarter turns of tensors and source directions carry no rounding.
inline void cos_sin_deg(double deg, double& c, double& s) {
  double r = std::fmod(deg, 360.0);
  if (r < 0.0) r += 360.0;
  if (r == 0.0) {
    c = 1.0, s = 0.0;
  } else if (r == 90.0) {
    c = 0.0, s = 1.0;
  } else if (r == 180.0) {
    c = -1.0, s = 0.0;
  } else if (r == 270.0) {
    c = 0.0, s = -1.0;
  } else {
    const double a = r * (pi / 180.0);
    c = std::cos(a);
    s = std::sin(a);
  }
}

}  // namespace csamt
