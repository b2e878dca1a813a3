// Impedance tensor and tipper from the surface fields of the two dipoles.
#pragma once

#include <array>

#include "common/complex.hpp"
#include "synthesis/fields.hpp"

namespace csamt {

// Zxx, Zxy, Zyx, Zyy, A, B.
using TensorResults = std::array<cplx, 6>;

// det = x_hx y_hy - x_hy y_hx, plain complex products.
cplx magnetic_determinant(const Fields& f);

// Exact solution of the two-source system: for each dipole
// Ex = Zxx Hx + Zxy Hy, Ey = Zyx Hx + Zyy Hy, Hz = A Hx + B Hy, each result a
// difference of two plain complex products divided by
// det = x_hx y_hy - x_hy y_hx.  A zero determinant (horizontal magnetic fields
// of the two dipoles linearly dependent) traps in the division.
TensorResults impedance_tensor(const Fields& f);

}  // namespace csamt
