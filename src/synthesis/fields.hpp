// Surface fields of the two dipoles at one observation point: the wavenumber
// integration as separable digital-filter sums, direct or in the turned frame.
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "earth/earth.hpp"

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

// Direct when |x| >= direct_min_offset, |y| >= direct_min_offset and both
// ratios <= direct_max_ratio (tested in that order, ratios only once both
// offsets pass); rotated otherwise.
Integration choose_integration(double x, double y);

// Fields at (x, y) over `earth`, in the frame choose_integration picks.  The
// electric fields are divided by the air term alpha0 = -i omega eps0.  The
// point must have passed the guard (not both |x| and |y| <= guard_radius).
// The solver's message lines go to `*messages` (none when null).
FieldPair integrate(const Earth& earth, double x, double y, std::ostream* messages = nullptr);

// The same in the given frame, whatever choose_integration says.  Throws
// csamt1d::IntegrationError for a point the frame cannot take: the direct sums need
// both offsets non-zero, the turned frame needs |x| != |y|.
FieldPair integrate(const Earth& earth, double x, double y, Integration how, std::ostream* messages = nullptr);

}  // namespace csamt
