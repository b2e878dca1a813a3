// Mode matrices and layer exponentials of the air and of one anisotropic layer.
#pragma once

#include "common/complex.hpp"
#include "earth/earth.hpp"

namespace csamt {

// exp(z) with the real part clamped: |Re z| > 100 gives the real e^(+-100)
// (the phase of such a factor is dropped; it is only ever a factor of a mode
// that has decayed by e^-100 relative to its partner).
cplx clamped_exp(cplx z);

// Vertical wavenumber of the air, sqrt(kr^2 - k0^2), on the radiating branch
// (Re >= 0, Im <= 0 under exp(-i omega t)).  Every user of u0 calls this.
cplx air_vertical_wavenumber(double kr2, cplx k0_squared);

// The mode matrices of one medium at one wavenumber pair: rows are the
// components of the continuous field vector, columns the modes exp(-gamma z)
// (first half) and exp(+gamma z) (second half).  y_* is the 4 x 4 system of
// the y-directed dipole, x_* the 6 x 6 system of the x-directed dipole.  The
// factors carry a mode across the layer from its bottom to its top:
// e^(+gamma h) for the first half, e^(-gamma h) for the second.
struct ModeMatrices {
  CMat<4> y_modes;
  CVec<4> y_factors;
  CMat<6> x_modes;
  CVec<6> x_factors;
  // The constants the matrices are built from, for the closed-form inverses:
  // the air or a layer; the vertical wavenumbers (u0 twice for the
  // air; u and v of a layer), the squared wavenumber (k0^2 or ks) and, for a
  // layer, 1/(ky^2 - ks).
  bool air = false;
  cplx gamma_u{};
  cplx gamma_v{};
  cplx kappa2{};
  cplx inv_ky2ks{};
};

// Mode matrices of the air at pair k (no factors: the air is never crossed).
ModeMatrices air_mode_matrices(const Earth& earth, const WavenumberPair& k);

// Mode matrices of layer i (0 <= i < layer_count) at pair k; with_factors: the
// layer factors too (left zero otherwise).
ModeMatrices layer_mode_matrices(const Earth& earth, const WavenumberPair& k, int i, bool with_factors);

}  // namespace csamt
