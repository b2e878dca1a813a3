// Error bounds of the impedance tensor and the tipper from error bounds of the
// fields they are solved from, in the API's types: first order in the field
// errors, |dZ| <= (|dE| + |Z| |dH|) |H^-1| elementwise
// (csamt::accurate::propagated_tensor_bounds, which forms them).
#pragma once

#include "csamt1d/csamt1d.hpp"

namespace csamt1d::detail {

// Bounds of Zxx, Zxy, Zyx, Zyy, A, B (absolute, ohm and dimensionless) from
// the fields f and the absolute bounds e of each field.
TensorErrors propagate_tensor_errors(const Fields& f, const FieldErrors& e);

}  // namespace csamt1d::detail
