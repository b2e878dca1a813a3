// Surface coefficients of the layered earth at one wavenumber pair.
#pragma once

#include "common/complex.hpp"
#include "common/records.hpp"

namespace csamt {

// The six surface coefficients and the two earth-side divergences.
struct Coefficients {
  cplx ap;     // incident amplitude 1 / (2 u0), both dipoles
  cplx x_axn;  // reflected air modes of the x-dipole system
  cplx x_ayn;
  cplx x_azn;
  cplx y_ayn;  // reflected air modes of the y-dipole system
  cplx y_azn;
  cplx x_div;  // (div A)/kappa^2 at the surface from the earth side, x-dipole
  cplx y_div;  // the same, y-dipole
};

// product = first * second for n x n matrices (column by column, leading
// dimension n); product must be distinct from both factors.
void mulmat(const cplx* first, const cplx* second, cplx* product, int n);

// Response of the layered earth at the pair in rec.blockk.  Uses rec.model,
// rec.freq, rec.k0s and the LU records; writes the solver's messages through
// message_stream(rec).
void coeffi(Records& rec, Coefficients& out);

}  // namespace csamt
