// Hankel transforms along the real k axis without filter or window, for
// receivers where the fields have fallen far below what the kernels carry
// (12 - 50 km at 100 Hz - 10 kHz): there the filters' absolute error, some
// 1e-10 .. 1e-9 of the kernels, leaves 2e-6 .. 4e-5 of the fields.
//
// Panels of Gauss-Legendre points: 8 per decade in ln k from 1e-8/r to 3/r,
// then equal panels of at most half a period of J(k r) (pi/r) up to
// max(3/r, direct_end k0), then tail_panels half-period panels whose partial
// sums (the last tail_sums of them) are taken to their limit by Wynn's epsilon
// algorithm.  k0 is a panel end (the end nearest to it is moved onto it: a
// panel ending just short of the branch point would see sqrt(k^2 - k0^2) turn
// at its edge), and the two panels beside it are integrated in t with
// k = k0 -+ d t^2 (d their width), where u0 = sqrt(k^2 - k0^2) is smooth, cut
// geometrically in t from 1e-9 up (ratio 10^(1/8)) so that the pole of the TM
// air wave, far closer to k0 than a panel is wide under resistive covers, is
// resolved.
#pragma once

#include <cstddef>
#include <vector>

#include "common/complex.hpp"

namespace csamt::transform {

struct RealAxisRule {
  int points;         // Gauss-Legendre points per panel
  double direct_end;  // in units of k0: the direct half-period panels reach max(3/r, direct_end k0)
  int tail_panels;
  int tail_sums;  // partial sums the tail's Wynn limit reads
};
// The result's rule and the estimate's: they differ in every panel count.
inline constexpr RealAxisRule real_axis_fine{24, 30.0, 60, 40};
inline constexpr RealAxisRule real_axis_coarse{16, 45.0, 48, 30};

struct AxisNode {
  double k;      // 1/m
  cplx u0;       // the air's vertical wavenumber sqrt(k^2 - k0^2), formed without cancellation near k0
  double weight;  // the rule's weight times the jacobian
};

// The nodes of the rule at offset r in the order of summation; after the
// first sum_ends[j] nodes a partial sum is recorded for the tail's limit.
struct RealAxisNodes {
  std::vector<AxisNode> nodes;
  std::vector<std::size_t> sum_ends;
};
RealAxisNodes real_axis_nodes(double k0, double r, const RealAxisRule& rule);

// sqrt(k^2 - k0^2) on the branch the air's fields decay with (-i sqrt(k0^2 - k^2)
// below k0), from (k - k0)(k + k0).
cplx air_u0(double k, double k0);

// Wynn's epsilon algorithm on the partial sums s[0..n): the entry of the
// last odd column, the limit of a sequence whose terms alternate or fall
// geometrically (the half-period panels of an oscillatory tail; also the
// anti-limit of one whose alternating terms grow, as the tail of a kernel
// that grows with k).  Two sums that repeat to rounding (within 1e-15 of
// their size) while later ones move by more than 1e-12 are a panel that adds
// nothing, not convergence: the table starts after the last such repeat with
// at least 8 sums after it.  Otherwise a column whose differences fall to
// rounding or whose entries pass 1e150 ends the table: the last estimate
// formed is returned (the reciprocals would otherwise overflow or leave the
// normal range).
cplx wynn_limit(const std::vector<cplx>& s);

}  // namespace csamt::transform
