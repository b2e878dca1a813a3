// Surface coefficients of the layered earth at one wavenumber pair.
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "earth/earth.hpp"

namespace csamt {

// How the layered earth is solved at a wavenumber pair: how the mode matrices
// are inverted, and how deep the layering is followed before the layer reached
// becomes the basement (its modes no longer see what lies below).
enum class EarthSolve {
  // The closed-form mode inverses (ModeSolver) and the attenuation rule: the
  // layering is followed until the slowest mode of the layers crossed has
  // decayed by e^-12, each layer counted at the rate kr / max(1, lamda), a
  // lower bound of Re u and Re v at any conductivity and in any direction of
  // k: what is dropped changes the kernels by some e^-24 of the top layer's
  // reflection.  One rate for every direction, so that at a given kr every
  // azimuth takes the same basement (a rule at each direction's own rate
  // sqrt(kx^2 + ky^2/lamda^2) makes the kernels step in azimuth, a step the
  // angular harmonics carry out to order ~1000: under a resistive lamda 2
  // cover over a conductor, 1e-4 over 1 S/m, the fields move by 1e-4 between
  // 64 and 256 directions).  Every path but the filter grid.
  standard,
  // The filter grid of csamt1d (csamt::integrate, `--integration grid`), whose
  // numbers are kept to the bit: the pivoted Gauss-Jordan inverse of each mode
  // matrix, then a matrix product, and the layering followed down to
  // z = 12 / kr.  That depth rule assumes every mode decays at least like
  // exp(-kr z), which an anisotropic layer with lamda > 1 does not: its
  // galvanic mode decays like exp(-sqrt(kx^2 + ky^2 / lamda^2) z), so near the
  // ky axis the kernels jump (by 6e-4 relative at kr = 12 / h1 under a lamda 3
  // cover of thickness h1) where the rule drops the layers below.  The two
  // inverses agree to about 1e-13 relative.
  legacy_grid,
};

// The layer (0-based) that serves as the basement at pair k under `solve`:
// the first whose bottom lies where the modes have decayed by e^-12 on the way
// down, by the rule of `solve`; the last layer when none does.  The last
// layer's thickness is never read.
int basement_layer(const Earth& earth, const WavenumberPair& k, EarthSolve solve);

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
// singular mode matrix throws csamt1d::SingularMatrixError.  `solve` as above.
SurfaceCoefficients surface_coefficients(const Earth& earth, const WavenumberPair& k,
                                         std::ostream* messages = nullptr,
                                         EarthSolve solve = EarthSolve::standard);

// The same by the standard solve, with the air's vertical wavenumber u0 =
// sqrt(kr^2 - k0^2) (Re u0 >= 0, Im u0 <= 0) given by the caller.  Near the
// branch point kr = k0 the u0 formed from kr^2 = kx^2 + ky^2 carries a
// relative error of ~1e-16 (k0/u0)^2; a caller that knows kr - k0 forms u0
// to full precision, and the air's mode inverse and incident amplitude
// 1/(2 u0) take it from here.  u0 must belong to k: nothing checks it.
SurfaceCoefficients surface_coefficients(const Earth& earth, const WavenumberPair& k, cplx u0,
                                         std::ostream* messages = nullptr);

}  // namespace csamt
