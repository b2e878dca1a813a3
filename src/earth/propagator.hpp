// Mode matrices and layer exponentials of the air and of one anisotropic layer.
#pragma once

#include "common/complex.hpp"
#include "common/records.hpp"

namespace csamt {

// exp(z) with the real part clamped: |Re z| > 100 gives the real e^(+-100).
cplx cdexpc(cplx z);

// Vertical wavenumber of the air, sqrt(kr^2 - k0^2), on the radiating branch
// (Re >= 0, Im <= 0 under exp(-i omega t)).  Every user of u0 calls this.
cplx air_vertical_wavenumber(double kr2, cplx k0s1);

// Fills the mode matrices of medium m (0: air, 1..mcap: layer m) at the pair in
// rec.blockk, and for m >= 1 and iexp != 0 the exponential factors.
void yproma(const Records& rec, CMat<4>& t, CVec<4>& cinv, CMat<6>& x_t, CVec<6>& x_cinv, int m, int iexp);

}  // namespace csamt
