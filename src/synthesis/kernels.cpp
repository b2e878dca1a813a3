#include "synthesis/kernels.hpp"

#include <cmath>

#include "common/constants.hpp"
#include "earth/mode_matrices.hpp"

namespace csamt {

// H is the curl of the surface potential and the electric kernel is
// k0^2 A + grad(div A).  The divergence is taken from the earth side of the
// surface (x_div, y_div are (div A)/kappa^2 there, and kappa^2 = k0^2 in the
// air): formed from the air-side coefficients, i kx Ax + i ky Ay + dAz/dz cancels
// down to omega eps0 / sigma of its terms and loses every digit below about 1 Hz.
Kernels kernels_from_coefficients(const SurfaceCoefficients& c, double kx, double ky, cplx u0, cplx k0_squared) {
  Kernels out;
  const cplx ikx(0.0, kx);
  const cplx iky(0.0, ky);

  // x-directed dipole: Ax = ap + x_axn, Ay = x_ayn, Az = x_azn.
  const cplx x_ax = c.ap + c.x_axn;
  out.x_kex = k0_squared * (x_ax + ikx * c.x_div);
  out.x_key = k0_squared * (c.x_ayn + iky * c.x_div);
  out.x_khx = iky * c.x_azn - u0 * c.x_ayn;
  out.x_khy = u0 * c.x_axn - u0 * c.ap - ikx * c.x_azn;
  out.x_khz = kI * (kx * c.x_ayn - ky * x_ax);

  // y-directed dipole: Ay = ap + y_ayn, Az = y_azn.
  const cplx y_ay = c.ap + c.y_ayn;
  out.y_kex = k0_squared * (ikx * c.y_div);
  out.y_key = k0_squared * (y_ay + iky * c.y_div);
  out.y_khx = iky * c.y_azn + u0 * (c.ap - c.y_ayn);
  out.y_khy = -(ikx * c.y_azn);
  out.y_khz = ikx * y_ay;
  return out;
}

Kernels spectral_kernels(const Earth& earth, const WavenumberPair& k, std::ostream* messages, EarthSolve solve) {
  const cplx u0 = air_vertical_wavenumber(k.kr2, earth.k0_squared());
  const SurfaceCoefficients c = surface_coefficients(earth, k, messages, solve);
  return kernels_from_coefficients(c, k.kx, k.ky, u0, earth.k0_squared());
}

Kernels spectral_kernels(const Earth& earth, double kx, double ky, std::ostream* messages, EarthSolve solve) {
  return spectral_kernels(earth, wavenumber_pair(kx, ky), messages, solve);
}

Kernels turned_frame_kernels(const Earth& earth, double pkx, double pky, std::ostream* messages, EarthSolve solve) {
  const double kx = cos45 * (pkx - pky);
  const double ky = cos45 * (pkx + pky);
  return spectral_kernels(earth, wavenumber_pair(kx, ky), messages, solve);
}

}  // namespace csamt
