// The ten spectral kernels of the two dipoles at one wavenumber pair: the
// entry point of every wavenumber integration (the filter-grid sums here, and
// any quadrature or Hankel path written against it).
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "earth/surface_coefficients.hpp"
#include "earth/earth.hpp"

namespace csamt {

// Spectral kernels of Ex, Ey, Hx, Hy, Hz of the x-directed dipole, then of the
// y-directed dipole, at (kx, ky) (1/m), for unit dipole moment at the origin.
// A field at (x, y) is 1/(4 pi^2) times the plane integral of its kernel
// F(kx, ky) exp(i (kx x + ky y)) dkx dky.  The electric kernels are not yet
// divided by the air term: E = (integral) / earth.air_term().
// Parities: x_kex, x_khy, y_key, y_khx even-even; x_key, x_khx, y_kex, y_khy
// odd-odd; x_khz even in kx, odd in ky; y_khz odd in kx, even in ky.
struct Kernels {
  cplx x_kex, x_key, x_khx, x_khy, x_khz;
  cplx y_kex, y_key, y_khx, y_khy, y_khz;
};

// The ten kernels of `earth` at pair k (squares and kr as wavenumber_pair
// forms them): the surface coefficients and the kernel formulas.  Pure; the LU
// solver's message lines go to `*messages` (none when null).  Throws
// csamt1d::SingularMatrixError for a numerically singular mode matrix.
// `solve` as in surface_coefficients: standard for every path but the filter
// grid, whose bit-exact sums take EarthSolve::legacy_grid.
Kernels spectral_kernels(const Earth& earth, const WavenumberPair& k, std::ostream* messages = nullptr,
                         EarthSolve solve = EarthSolve::standard);

// The same at (kx, ky), the pair formed by wavenumber_pair.
Kernels spectral_kernels(const Earth& earth, double kx, double ky, std::ostream* messages = nullptr,
                         EarthSolve solve = EarthSolve::standard);

// Kernels at a wavenumber pair of the frame turned by 45 degrees: (pkx, pky)
// maps to kx = cos45 (pkx - pky), ky = cos45 (pkx + pky).
Kernels turned_frame_kernels(const Earth& earth, double pkx, double pky, std::ostream* messages = nullptr,
                             EarthSolve solve = EarthSolve::standard);

// The ten kernel formulas from the coefficients at (kx, ky), with the air's
// vertical wavenumber u0 and k0^2.
Kernels kernels_from_coefficients(const SurfaceCoefficients& c, double kx, double ky, cplx u0, cplx k0_squared);

}  // namespace csamt
