// The ten spectral kernels of the two surface dipoles at one wavenumber pair,
// and the few facts about the earth at one frequency that the accurate
// integration needs besides them.
#pragma once

#include <array>
#include <complex>
#include <cstddef>

namespace csamt::accurate {

using cplx = std::complex<double>;

// Kernels (or fields) in the order Ex, Ey, Hx, Hy, Hz of the x-directed dipole,
// then of the y-directed dipole.  A field at (x, y) is (1/4 pi^2) times the
// plane integral of its kernel F(kx, ky) exp(i (kx x + ky y)); the electric
// kernels are those of k0^2 A + grad div A, still to be divided by the air
// term alpha0 = -i omega eps0.
using Spectrum = std::array<cplx, 10>;

enum Component : std::size_t { x_ex, x_ey, x_hx, x_hy, x_hz, y_ex, y_ey, y_hx, y_hy, y_hz };

inline constexpr std::array<std::size_t, 4> electric_components = {x_ex, x_ey, y_ex, y_ey};

// Parity of each kernel in kx and in ky over an earth whose conductivity tensor
// is diagonal in x, y, z: true where the kernel is odd in that wavenumber.
inline constexpr std::array<bool, 10> odd_in_kx = {false, true, true, false, false,
                                                   true, false, false, true, true};
inline constexpr std::array<bool, 10> odd_in_ky = {false, true, true, false, true,
                                                   true, false, false, true, false};

// What the integration needs to know of the earth at the frequency: the air
// term that divides the electric kernels, the air's wavenumber (the branch
// point of its vertical wavenumber lies on the circle kr = k0) and the top
// layer's conductivities, which set the electric kernels' growth at large
// wavenumbers (the static kernel of that half-space).
struct EarthFacts {
  double freq = 0.0;       // Hz
  double k0 = 0.0;         // omega sqrt(mu0 eps0), 1/m
  cplx alpha0;             // -i omega eps0, S/m
  double sigma_x = 0.0;    // top layer, S/m
  double sigma_y = 0.0;
  double sigma_z = 0.0;
  double top_thickness = 0.0;  // m; 0 when the top layer is the basement
};

}  // namespace csamt::accurate
