#include "synthesis/kernels.hpp"

#include <cmath>

#include "earth/propagator.hpp"

namespace csamt {

// H is the curl of the surface potential and the electric kernel is
// k0^2 A + grad(div A).  The divergence is taken from the earth side of the
// surface (x_div, y_div are (div A)/kappa^2 there, and kappa^2 = k0^2 in the
// air): formed from the air-side coefficients, i kx Ax + i ky Ay + dAz/dz cancels
// down to omega eps0 / sigma of its terms and loses every digit below about 1 Hz.
void evaluate_kernels(const Coefficients& c, double kx, double ky, cplx u0, cplx k0s1, Kernels& out) {
  const cplx ikx(0.0, kx);
  const cplx iky(0.0, ky);

  // x-directed dipole: Ax = ap + x_axn, Ay = x_ayn, Az = x_azn.
  const cplx x_ax = c.ap + c.x_axn;
  out.x_kex = k0s1 * (x_ax + ikx * c.x_div);
  out.x_key = k0s1 * (c.x_ayn + iky * c.x_div);
  out.x_khx = iky * c.x_azn - u0 * c.x_ayn;
  out.x_khy = u0 * c.x_axn - u0 * c.ap - ikx * c.x_azn;
  out.x_khz = kI * (kx * c.x_ayn - ky * x_ax);

  // y-directed dipole: Ay = ap + y_ayn, Az = y_azn.
  const cplx y_ay = c.ap + c.y_ayn;
  out.y_kex = k0s1 * (ikx * c.y_div);
  out.y_key = k0s1 * (y_ay + iky * c.y_div);
  out.y_khx = iky * c.y_azn + u0 * (c.ap - c.y_ayn);
  out.y_khy = -(ikx * c.y_azn);
  out.y_khz = ikx * y_ay;
}

void kernal(Records& rec, double pkx, double pky, Kernels& out) {
  constexpr double co = 0.7071067811865476;  // cos 45 deg = sin 45 deg
  const double kx = co * (pkx - pky);
  const double ky = co * (pkx + pky);

  Blockk& bk = rec.blockk;
  bk.kx = kx;
  bk.ky = ky;
  bk.kx2 = kx * kx;
  bk.ky2 = ky * ky;
  bk.kr2 = bk.kx2 + bk.ky2;
  bk.kr = std::sqrt(bk.kr2);

  const cplx u0 = air_vertical_wavenumber(bk.kr2, rec.k0s[0]);
  Coefficients c;
  coeffi(rec, c);
  evaluate_kernels(c, kx, ky, u0, rec.k0s[0], out);
}

}  // namespace csamt
