// Surface coefficients of the layered earth at one wavenumber pair.
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "earth/earth.hpp"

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
// singular mode matrix throws csamt1d::SingularMatrixError.
SurfaceCoefficients surface_coefficients(const Earth& earth, const WavenumberPair& k,
                                         std::ostream* messages = nullptr);

}  // namespace csamt
