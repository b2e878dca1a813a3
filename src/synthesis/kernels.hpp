// The ten spectral kernels of the two dipoles at one wavenumber pair.
#pragma once

#include "common/complex.hpp"
#include "common/records.hpp"
#include "earth/coefficients.hpp"

namespace csamt {

// Kernels of Ex, Ey, Hx, Hy, Hz of the x-directed dipole, then of the
// y-directed dipole; the electric ones not yet divided by alpha0.
struct Kernels {
  cplx x_kex, x_key, x_khx, x_khy, x_khz;
  cplx y_kex, y_key, y_khx, y_khy, y_khz;
};

// Evaluates the ten kernel formulas from the coefficients at (kx, ky).
void evaluate_kernels(const Coefficients& c, double kx, double ky, cplx u0, cplx k0s1, Kernels& out);

// Kernels at a wavenumber pair of the frame turned by 45 degrees: maps
// (pkx, pky) back to (kx, ky), writes rec.blockk, calls coeffi, evaluates.
void kernal(Records& rec, double pkx, double pky, Kernels& out);

}  // namespace csamt
