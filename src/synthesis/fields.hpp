// Surface fields of the two dipoles at one observation point: the wavenumber
// integration as separable digital-filter sums, direct or in the turned frame.
#pragma once

#include "common/complex.hpp"
#include "common/records.hpp"

namespace csamt {

// Ex, Ey, Hx, Hy, Hz of one dipole at the observation point, air side.
struct DipoleFields {
  cplx ex, ey, hx, hy, hz;
};

// Fields of the x-directed dipole and of the y-directed dipole.
struct FieldPair {
  DipoleFields x;
  DipoleFields y;
};

enum class Integration { direct, rotated };

// Direct when |x| >= 0.001, |y| >= 0.001 and both ratios <= 10 (tested in that
// order, ratios only once both offsets pass); rotated otherwise.
Integration choose_integration(double x, double y);

// Integrates at (x, y) with the frequency and k0s already set in rec
// (set_frequency) and the model in rec.model.  The electric fields are divided
// by alpha0 = -i omega eps0.  The point must have passed the guard
// (not both |x| <= 0.01 and |y| <= 0.01).
void integrate(Records& rec, double x, double y, FieldPair& out);

// The same in the given frame, whatever choose_integration says.  Throws
// csamt1d::IntegrationError for a point the frame cannot take: the direct sums need
// both offsets non-zero, the turned frame needs |x| != |y|.
void integrate(Records& rec, double x, double y, Integration how, FieldPair& out);

}  // namespace csamt
