// Error bounds of the impedance tensor and the tipper from error bounds of the
// fields they are solved from.  With the dipoles as columns, E = [Ex; Ey] and
// H = [Hx; Hy] are 2 x 2 and Z = E H^-1, [A B] = Hz H^-1; to first order in
// the field errors dZ = (dE - Z dH) H^-1 and d[A B] = (dHz - [A B] dH) H^-1,
// so elementwise |dZ| <= (|dE| + |Z| |dH|) |H^-1| for any errors within the
// bounds, whatever their phases.  Conservative: it takes no credit for E and
// H erring together, which the tensor often does.
#pragma once

#include "csamt1d/csamt1d.hpp"

namespace csamt::response {

// Bounds of Zxx, Zxy, Zyx, Zyy, A, B (absolute, ohm and dimensionless) from
// the fields f and the absolute bounds e of each field.  The horizontal
// magnetic fields of the two dipoles must be independent.
csamt1d::TensorErrors propagate_tensor_errors(const csamt1d::Fields& f, const csamt1d::FieldErrors& e);

}  // namespace csamt::response
