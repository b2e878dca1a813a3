// Surface coefficients of the layered earth at one wavenumber pair.
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "earth/earth.hpp"
#include "earth/mode_inverse.hpp"

namespace csamt {

// The six surface coefficients and the two earth-side divergences.
struct SurfaceCoefficients {
  cplx ap;     // incident amplitude 1 / (2 u0), both dipoles
  cplx x_axn;  // reflected air modes of the x-dipole system
  cplx x_ayn;
  cplx x_azn;
  cplx y_ayn;  // reflected air modes of the y-dipole system
  cplx y_azn;
  cplx x_div;  // (div A)/kappa^2 at the surface from the earth side, x-dipole
  cplx y_div;  // the same, y-dipole
};

// Response of the layered earth at wavenumber pair k.  A pure function: all
// working storage (mode matrices, LU factors) is local to the call.  The LU
// solver's message lines go to `*messages` (none when null).  A numerically
// singular mode matrix throws csamt1d::SingularMatrixError.  `inverse` picks
// how the mode matrices are inverted: the closed forms by default, the
// Gauss-Jordan elimination where earlier numbers must be kept to the bit (the
// filter grid); the two agree to about 1e-13 relative.
SurfaceCoefficients surface_coefficients(const Earth& earth, const WavenumberPair& k,
                                         std::ostream* messages = nullptr,
                                         ModeInverse inverse = ModeInverse::closed_form);

}  // namespace csamt
