// Surface fields of the x- and y-directed unit electric dipoles over a layered
// earth with diagonal anisotropy, by angular harmonics of the spectral kernels
// and Hankel transforms of order n.
//
// A field is (1/4 pi^2) int_0^inf k dk int_0^2pi F(k, phi) exp(i k r cos(phi - theta)) dphi.
// At each wavenumber k the kernel is expanded in harmonics of phi; diagonal
// anisotropy makes every kernel even or odd in kx and in ky separately, so it
// holds only cos(n phi) or only sin(n phi) of one parity of n, and the
// coefficients follow from M directions in the first quadrant (midpoint rule,
// equal to the trapezoid rule on 4M directions around the circle: exact for
// n < 4M, harmonic n aliased by 4M - n).  With
//   int_0^2pi {cos, sin}(n phi) exp(i k r cos(phi - theta)) dphi = 2 pi i^n J_n(k r) {cos, sin}(n theta)
// each field is (1/2 pi) sum_n i^n {cos, sin}(n theta) int k F_n(k) J_n(k r) dk,
// the radial integrals by the order-n filters of order_filters.hpp on the
// shared grid (one set of kernel samples for every receiver of a frequency,
// any azimuth alike), and, where k0 r > 1e-3, the air's branch point at
// kr = k0 (one radius for all directions) split off by the erf window of the
// Hankel path and its inner part integrated by Gauss-Legendre panels in
// kr = k0 (1 -+ u^2) with J_n(k r) evaluated directly.
//
// Conventions as csamt::integrate: exp(-i omega t), z down, E in V/m and H in
// A/m per A m, the electric kernels divided by the air term.
//
// Error estimate: every result is evaluated a second time with filter b, the
// inner part's embedded Gauss rule (the nested Gauss-Kronrod rules of the
// Hankel path, on the same samples), and the harmonics truncated one step of each parity
// earlier; error_e is twice the largest difference of an electric component
// over the largest |E| of its dipole (the larger of the two dipoles), error_h
// the same for H; both plus 1e-6, the part of the error that filters a and b
// share (measured on isotropic earths against independent solutions).  It
// bounds filter and truncation errors, not the aliasing of too few directions
// (keep 4M well above the orders: M 32 carries N 64, not 80; M 48 carries 96).
#pragma once

#include <vector>

#include "earth/earth.hpp"
#include "synthesis/fields.hpp"

namespace csamt::polar {

struct Receiver {
  double x, y;  // m
};

struct Options {
  int directions = 32;  // M, directions in the first quadrant (1 .. 512)
  int orders = 64;      // N, the highest harmonic order kept (0 .. order_filter_max_order())
};

// The directions and orders the earth needs: M 32, N 64 while every layer's
// anisotropy lies within [1/3, 3]; M 48, N 96 beyond (measured down to 1/4 and
// up to 4).  The angular harmonics of the kernels of a strongly anisotropic
// layer near the surface fall off slowly (from order 64 to 96 by 1e-3 on a
// lamda 1/4 cover), and M 32 aliases the orders beyond 64 onto those kept
// (harmonic n by 4M - n), which the estimate does not see.  Measured against
// M 128, N 112 (tools/polar/strong_anisotropy.out): M 32 N 64 within 2.3e-7
// on a lamda 3 cover but 1.6e-4 on lamda 4 or 1/4 covers; M 48 N 80 within
// 2e-6 on a lamda 1/4 cover; M 48 N 96 within 1.1e-7 on all of them.
Options options_for(const Earth& earth);

struct Result {
  FieldPair fields;
  double error_e, error_h;  // scaled error estimates, see above
};

// Fields at every receiver (std::invalid_argument for a receiver within
// 0.01 m of the source or beyond 1000 km, or options out of range).  Raises no
// floating-point exception for a valid earth.
std::vector<Result> fields(const Earth& earth, const std::vector<Receiver>& receivers, const Options& options);

// The same at options_for(earth).
std::vector<Result> fields(const Earth& earth, const std::vector<Receiver>& receivers);

}  // namespace csamt::polar
