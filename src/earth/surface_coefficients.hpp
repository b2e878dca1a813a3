// Surface coefficients of the layered earth at one wavenumber pair.
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "earth/earth.hpp"
#include "earth/mode_inverse.hpp"

namespace csamt {

// How deep the layering is followed at a wavenumber pair before the layer
// reached becomes the basement (its modes no longer see what lies below).
enum class LayerDepth {
  // Down to z = 12 / kr: the filter grid's rule, kept for its numbers to the
  // bit.  It assumes every mode decays at least like exp(-kr z), which an
  // anisotropic layer with lamda > 1 does not: its galvanic mode decays like
  // exp(-sqrt(kx^2 + ky^2 / lamda^2) z), so near the ky axis the kernels jump
  // (by 6e-4 relative at kr = 12 / h1 under a lamda 3 cover of thickness h1)
  // where the rule drops the layers below.
  wavenumber,
  // Until the slowest mode of the layers crossed has decayed by e^-12, each
  // layer counted at the rate kr / max(1, lamda), a lower bound of Re u and
  // Re v at any conductivity and in any direction of k: what is dropped
  // changes the kernels by some e^-24 of the top layer's reflection.  One rate
  // for every direction, so that at a given kr every azimuth takes the same
  // basement: a rule at each direction's own rate sqrt(kx^2 + ky^2/lamda^2)
  // made the kernels step in azimuth, a step the angular harmonics carry out to
  // order ~1000, and under a resistive lamda 2 cover over a conductor (1e-4
  // over 1 S/m) the fields moved by 1e-4 between 64 and 256 directions.
  attenuation,
};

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
// filter grid); the two agree to about 1e-13 relative.  `depth` as above: the
// grid passes LayerDepth::wavenumber.
SurfaceCoefficients surface_coefficients(const Earth& earth, const WavenumberPair& k,
                                         std::ostream* messages = nullptr,
                                         ModeInverse inverse = ModeInverse::closed_form,
                                         LayerDepth depth = LayerDepth::attenuation);

}  // namespace csamt
