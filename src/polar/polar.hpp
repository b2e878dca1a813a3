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
// kr = k0 (1 -+ u^2) with J_n(k r) evaluated directly.  Where a receiver's
// estimate exceeds ten times the target (1e-6 of the largest field of a
// dipole up to 1 kHz, 1e-5 above; 12-50 km at 1-10 kHz, where the fields fall
// far below what the kernels carry), the kernels' harmonics are transformed
// again along the real k axis without filter and window (the Hankel path's
// rule, transform/real_axis.hpp, at two rules for result and estimate) and
// the evaluation with the smaller estimate is returned.
//
// Conventions as csamt::integrate: exp(-i omega t), z down, E in V/m and H in
// A/m per A m, the electric kernels divided by the air term.
//
// Error estimate: every result is evaluated a second time with filter b, the
// inner part's embedded Gauss rule (the nested Gauss-Kronrod rules of the
// Hankel path, on the same samples), and the harmonics truncated one step of
// each parity earlier; to that difference (of an electric component over the
// largest |E| of its dipole, the larger of the two dipoles; H alike) is added
// a bound on what both evaluations share: the harmonics beyond N and those
// the quadrant rule aliases onto the kept ones (harmonic_bound in fields.cpp,
// from the transforms of the highest orders kept and the decay per order of
// the earth's most anisotropic layer); error_e is twice the sum, plus 1e-6,
// the part of the error that filters a and b share (measured on isotropic
// earths against independent solutions), plus, where the kernels' remainder
// cancels the top layer's static field (covers far more resistive than the
// layer below), 1e-12 (E) and 2e-12 (H) times the static images' moduli over
// |E| (measured on covers 1e5 .. 1e6 times more resistive, fields.cpp).
#pragma once

#include <vector>

#include "earth/earth.hpp"
#include "synthesis/fields.hpp"
#include "transform/order_filters.hpp"

namespace csamt::polar {

// The order-n filters of the transform layer, by which the harmonics are transformed.
using transform::order_filter_a;
using transform::order_filter_b;
using transform::order_filter_max_order;
using transform::OrderFilter;

using Receiver = csamt1d::Point;  // m

struct Options {
  int directions = 32;  // M, directions in the first quadrant (1 .. 512)
  int orders = 64;      // N, the highest harmonic order kept (0 .. order_filter_max_order())
};

// std::invalid_argument unless every layer's anisotropy lies in 0.1 .. 10,
// the range over which options_for is measured to meet its target; the
// message names the layer (1-based) and its anisotropy:
//   "polar: layer 2 has anisotropy 12; the polar integration is measured to
//    converge for anisotropy 0.1 .. 10 only"
void check(const Earth& earth);

// The directions and orders the earth needs (after check(earth)): the angular
// harmonics of a layer at anisotropy lamda fall off like
// exp(-n atanh(1/lamda')), lamda' = max(lamda, 1/lamda), after a prefactor C
// measured on covers and deeper layers (1e-4 Hz .. 10 kHz): about 1e2 for
// lamda > 1 and 1e4 for lamda < 1, larger for a top layer of another galvanic
// admittance than the layer below (fields.cpp).  N is the least multiple of 8
// at which the worst layer's C exp(-N atanh(1/lamda')) is 3e-7, at least 64;
// M = N/2, at least 32 (harmonic 4M - n, aliased onto n, then no larger than
// the truncation).  Earths with every layer within 1/2.7 .. 3 and no strong
// contrast under the top layer: M 32, N 64; layers at lamda 1/3: M 36, N 72;
// 4: 40, 80; 1/4: 48, 96; 5: 52, 104; 6 and 1/5: 60, 120; 1/6: 76, 152;
// 8: 80, 160; 10 and 1/8: 100, 200; 1/10: 124, 248; up to M 144, N 288 for a
// lamda 1/10 cover 1e6 times more resistive than the layer below.  Measured
// against M 192 N 320 in tools/polar/anisotropy_sweep.out.
Options options_for(const Earth& earth);

struct Result {
  Fields fields;
  double error_e, error_h;  // scaled error estimates, see above
};

// Fields at every receiver (std::invalid_argument for a receiver within
// 0.01 m of the source or beyond 1000 km, or options out of range).  Raises no
// floating-point exception for a valid earth.
std::vector<Result> fields(const Earth& earth, const std::vector<Receiver>& receivers, const Options& options);

// The same at options_for(earth), which refuses anisotropy beyond 0.1 .. 10.
std::vector<Result> fields(const Earth& earth, const std::vector<Receiver>& receivers);

}  // namespace csamt::polar
