// The static (zero-frequency, insulating air) electric field of the two
// surface dipoles over a homogeneous half-space with diagonal conductivity
// (sx, sy, sz): its spectral kernels and its closed form.
//
// A unit current entering at the surface origin sets up the surface potential
//   V(x, y) = 1 / (2 pi sqrt(sx sy sz) sqrt(x^2/sx + y^2/sy)),
// whose two-dimensional transform is 1 / sqrt(sz (sx kx^2 + sy ky^2)).  The
// dipole of unit moment along d has V_dip = -d . grad V, and E = -grad V_dip,
// so Ex of the x-dipole is d2V/dx2 (kernel -kx^2 / D), and so on.  These
// kernels grow like kr; they are the large-wavenumber limit of the layered
// earth's electric kernels (divided by alpha0) with the top layer's
// conductivities, which is why the accurate integration subtracts them before
// the filter sums and adds the closed form back.
#pragma once

#include <array>

#include "accurate/spectrum.hpp"

namespace csamt::accurate {

//
// Over a layered earth whose top layer (thickness h) is far more resistive
// than what lies below, the kernels follow the top layer's static kernel only
// for kr above about 1/h and fall far below it at smaller wavenumbers; the
// field is then thousands of times smaller than the top layer's static field
// and the subtraction would cancel it away.  The subtracted kernel is therefore
// S (1 - exp(-2 h gamma)), gamma = sqrt((sx kx^2 + sy ky^2)/sz): the top layer
// over a perfect conductor to first order, the source and one image at depth 2h.
// It has the same large-wavenumber limit, vanishes like kr^2 at small kr, and
// its image term is the static field of a point source at depth 2h, whose
// potential is 1/(2 pi sqrt(sx sy sz) sqrt(x^2/sx + y^2/sy + 4 h^2/sz)).  With
// h = 0 (a half-space) the image term is left out.
struct StaticHalfSpace {
  double sx, sy, sz;
  double h = 0.0;  // top layer thickness, m; 0 for no image

  // The four electric kernels x_ex, x_ey, y_ex, y_ey at (kx, ky) != (0, 0).
  std::array<double, 4> kernels(double kx, double ky) const;

  // The same fields at the surface point (x, y) != (0, 0), V/m per A m.
  std::array<double, 4> fields(double x, double y) const;
};

}  // namespace csamt::accurate
