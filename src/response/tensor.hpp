// Impedance tensor and tipper from the fields of the two dipoles, and the
// field and tensor blocks of result.out.
#pragma once

#include <array>
#include <iosfwd>
#include <string>

#include "common/complex.hpp"
#include "synthesis/fields.hpp"

namespace csamt {

// Zxx, Zxy, Zyx, Zyy, A, B.
using TensorResults = std::array<cplx, 6>;

// det = x_hx y_hy - x_hy y_hx, plain complex products.
cplx magnetic_determinant(const FieldPair& f);

// Exact solution of the two-source system: for each dipole
// Ex = Zxx Hx + Zxy Hy, Ey = Zyx Hx + Zyy Hy, Hz = A Hx + B Hy, each result a
// difference of two plain complex products divided by
// det = x_hx y_hy - x_hy y_hx.  A zero determinant (horizontal magnetic fields
// of the two dipoles linearly dependent) traps in the division.
TensorResults impedance_tensor(const FieldPair& f);

// The x-dipole, y-dipole and tensor blocks of result.out, every number E12.4.
std::string field_blocks(const FieldPair& f, const TensorResults& zab);
void write_field_blocks(std::ostream& out, const FieldPair& f, const TensorResults& zab);

}  // namespace csamt
