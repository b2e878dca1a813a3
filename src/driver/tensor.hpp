// Impedance tensor and tipper from the fields of the two dipoles.
#pragma once

#include <array>
#include <iosfwd>

#include "common/complex.hpp"
#include "synthesis/fields.hpp"

namespace csamt {

// Zxx, Zxy, Zyx, Zyy, A, B.
using TensorResults = std::array<cplx, 6>;

// Exact solution of the two-source system: for each dipole
// Ex = Zxx Hx + Zxy Hy, Ey = Zyx Hx + Zyy Hy, Hz = A Hx + B Hy.
// A zero determinant of the horizontal magnetic fields traps (division by zero).
TensorResults impedance_tensor(const FieldPair& f);

// The x-dipole, y-dipole and tensor blocks of result.out.
void write_field_blocks(std::ostream& out, const FieldPair& f, const TensorResults& zab);

}  // namespace csamt
