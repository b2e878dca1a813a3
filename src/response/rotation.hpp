// Impedance tensor and tipper in measurement axes turned from the survey's.
// The new x axis points along the azimuth theta (degrees from x towards y), the
// new y axis along theta + 90.  With R = [[c, s], [-s, c]] (c = cos theta,
// s = sin theta) the components of any horizontal vector are v' = R v, so
//   Z' = R Z R^T,   (A', B') = (A, B) R^T,
// Hz being a scalar.  Multiples of 90 degrees are exact.
#pragma once

#include "csamt1d/csamt1d.hpp"

namespace csamt::response {

csamt1d::Tensor rotate(const csamt1d::Tensor& t, double theta_deg);

}  // namespace csamt::response
