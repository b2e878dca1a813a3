// The split of the kernels at the air's branch point kr = k0.
//
// Window w(k) = (erf((x + xw)/s) - erf((x - xw)/s)) / 2 with x = ln(k/k0),
// xw = 2, s = 0.4: 1 - w(k0) = erfc(5) ~ 1.5e-12, and w = 0 (below 2e-17) for
// |x| >= xw + 6 s = 4.4.  The outer part (1 - w) K vanishes around k0 and is as
// smooth in ln k as the filter needs (the spectrum of the erf edges falls as
// exp(-(s omega)^2/4), below 1e-11 at the frequencies the filter resolves);
// the inner part w K, supported on k0 e^-4.4 .. k0 e^4.4, is integrated by
// Gauss-Kronrod panels (gauss_kronrod.hpp: the Kronrod rule gives the result,
// its embedded Gauss rule the estimate, on the same nodes):
//   k0/2 .. k0:  k = k0 (1 - u^2), u0 = -i k0 u sqrt(2 - u^2)
//   k0 .. 2 k0:  k = k0 (1 + u^2), u0 =  k0 u sqrt(2 + u^2)
// with the u panels graded geometrically (ratio 4) from u = 1e-3 up and halved
// towards the pole of the TM air wave (see nested_u_nodes); and
// beyond, where the window's edges lie, panels of at most 2 s in ln k, cut into
// pieces no wider than four periods of J(k r) at the receiver's nested class
// (at most r = 20 km; see nested_class).
#pragma once

#include <vector>

#include "common/complex.hpp"

namespace csamt::transform {

inline constexpr double window_half_width = 2.0;  // xw
inline constexpr double window_edge = 0.4;        // s
inline constexpr double window_reach = window_half_width + 6.0 * window_edge;
inline constexpr double design_offset = 2.0e4;    // m, the offset the k panels resolve
// Receivers with k0 r at or below this use the filter alone: the branch point
// then lies where the filter's weights are small.  Measured against the
// quadrature reference, leaving it to the filter costs 1.4e-3 of the fields at
// k0 r = 0.3, 1.2e-6 at k0 r = 7e-3, 1.8e-8 at k0 r = 7e-4 and 1.4e-8 at
// k0 r = 2e-4 (falling about as (k0 r)^1.7), with the estimate above the error
// in every case; below 1e-3 the split would only cost the inner quadrature
// (a profile at 1 Hz then reads the shared samples alone).
inline constexpr double split_threshold = 1.0e-3;

// 1 - w(k), formed from erfc so that it keeps its digits near k0.
double outer_factor(double k, double k0);

struct InnerNode {
  double k;
  cplx u0;
  double weight;           // the Kronrod rule's weight times jacobian times w(k)
  double estimate_weight;  // the same for the embedded Gauss rule
};

// Nodes of the inner integral for the air wavenumber k0, with nested pairs of
// rules on the panels: weight is the Kronrod rule's, estimate_weight the
// embedded Gauss rule's, so the result and its estimate share every
// evaluation of the integrand.
// nested_u_nodes: the u panels next to k0 (the same for every offset), refined
// towards the pole of the TM air wave, u0 = pole_u0 (= -y0 Z^(k0): the zero of
// u0 + y0 Z^, which for a resistive top layer lies close to the real axis and
// makes the kernels change over a tiny range of k), with G7-K15 (G5-K11 where
// k0 times the design offset is below 0.01);
// nested_k_nodes: the k panels beyond, cut to four periods of J(k r) at
// `offset` (nested_class of the receiver, so at most two at the receiver
// below design_offset / 2), with G10-K21 (G8-K17).
std::vector<InnerNode> nested_u_nodes(double k0, cplx pole_u0);
std::vector<InnerNode> nested_k_nodes(double k0, double offset);

// offset_class(r), doubled where that is below 2 r (r > design_offset / 2):
// panels of four periods at it are at most two periods long at
// offset_class(r).
double nested_class(double r);

// nested_k_nodes by parts: the k range is cut into parts of at most
// 2 window_edge in ln k, and part `part` into `panels` equal panels.  Offsets
// whose period does not cut a part share its nodes (the Hankel path evaluates
// them once for all its offset classes).
struct KPiece {
  int part;
  int panels;
  bool operator==(const KPiece&) const = default;
};
std::vector<KPiece> nested_k_pieces(double k0, double offset);
std::vector<InnerNode> nested_k_piece_nodes(double k0, KPiece piece);

// The offset class of a receiver at distance r: design_offset / 2^m, the
// smallest at or above 2 r (at least design_offset / 2^10, about 20 m; at most
// design_offset).  Receivers of one class share their inner nodes, and a
// receiver's class, so its numbers, depends on its own distance alone.  A
// panel of two periods of J(k r) at the class offset holds at most one period
// at the receiver (nested_class doubles the class, and the nested panels hold
// four periods at it).
double offset_class(double r);

}  // namespace csamt::transform
