// Surface fields of the x- and y-directed unit electric dipoles over an
// isotropic layered earth, as Hankel transforms of order 0 and 1 of the TE and
// TM responses, for every receiver of a survey at one frequency.
//
// Conventions: time dependence exp(-i omega t); z down; both dipoles (1 A m) at
// the origin on the surface; receivers on the surface, air side; E in V/m and
// H in A/m per A m; mu0 = 4 pi 1e-7, eps0 = 8.854e-12 in the air, quasi-static
// layers.
//
// Method.  The kernels are sampled once per frequency on the global grid
// k_j = exp(j ln(10)/32) and every receiver reads them through its own
// effective filter weights (lagged convolution), so one set of samples serves
// all distances and azimuths, and a receiver's numbers do not depend on the
// other receivers of the call.  The parts of the kernels that do not decay are
// transformed in closed form.  Near the air's branch point (when k0 r > 1e-3)
// the kernels are split by an erf window in ln(k/k0): the outer part goes to
// the filter, the inner part (k0/81 .. 81 k0) to Gauss-Kronrod panels in
// kr = k0 (1 -+ u^2), graded towards u = 0 where the air wave of the TM part
// varies on the scale sqrt(omega eps0 / sigma), and in k beyond
// (transform/branch_split.hpp).
//
// Far receivers.  Where a receiver's estimate (below) exceeds ten times the
// target (1e-6 of the largest field of a dipole up to 1 kHz, 1e-5 above), the
// kernels are transformed again without filter and window: Gauss-Legendre
// panels along the real k axis (8 per decade in ln k up to 3/r, half periods
// of J(k r) up to 30 k0, a tail of half periods taken to its limit by Wynn's
// epsilon algorithm; the two panels beside k0 in t with k = k0 -+ d t^2, cut
// geometrically towards the TM air wave's pole), at 24 and 16 points per
// panel for the result and its estimate, and the evaluation with the smaller
// estimate is returned (up to k0 r = 200; beyond, the filters' result and
// estimate stand).  This is where the fields have fallen by 1e3 - 1e5
// below what the kernels carry (12 - 50 km at 100 Hz - 10 kHz, strongest under
// conductive covers, whose TE and TM parts cancel to 1/r^3 beyond the sheet's
// induction number) and the filters' absolute error alone leaves 2e-6 - 4e-5 of them.
//
// Error estimate.  Every result is computed twice: with filter a and the
// Kronrod rules of the inner panels (the numbers returned), and with the
// independent filter b and the Gauss rules embedded in them (on the same
// samples).  error_e is twice the largest difference of an electric component
// over the largest |E| of the same dipole, the larger of the two dipoles
// (transform/error_measures.hpp); error_h the same for H.  Both carry 5e-7
// more, the part of the error the two evaluations share (measured against
// independent solutions, see transform::shared_filter_error); the choice of
// the real-axis quadrature above reads the estimate without it.
#pragma once

#include <vector>

#include "common/complex.hpp"
#include "csamt1d/csamt1d.hpp"
#include "earth/earth.hpp"

namespace csamt::hankel {

// The largest k0 r (the air's wavenumber times the distance from the source)
// at which the real-axis quadrature of far receivers is taken, and so the end
// of the measured range of both estimating paths: up to it the Hankel and the
// polar paths agree to 1e-6 with estimates of 1e-6 .. 8e-6 (100/10/500 ohm m,
// 10 kHz .. 3 MHz, tools/range); beyond it the estimates reach 1 .. 50 and
// fall short of the error, so the library refuses such a receiver.
inline constexpr double max_k0_distance = 200.0;

using Receiver = csamt1d::Point;  // m
using DipoleFields = csamt1d::DipoleFields;

struct Result {
  csamt1d::Fields fields;   // of the x- and of the y-directed dipole
  double error_e, error_h;  // scaled error estimates, see above
};

// The earth's layers and frequency are read (anisotropy is not: the caller
// has checked that every layer is isotropic).  Valid ranges
// (std::invalid_argument otherwise, naming the value): each sigma finite in
// [1e-8, 1e6] S/m; each thickness above the basement finite in [1e-3, 1e6] m;
// the frequency finite in [1e-6, 1e6] Hz; each receiver finite with 1e-2 m <=
// sqrt(x^2 + y^2) <= 1e6 m.  Within them no floating-point exception is
// raised.  Accuracy (tools/hankel_filter/README.md, measured against an
// independent reference): 1e-6 of the largest field of a dipole up to 1 kHz
// and 1e-5 up to 10 kHz, for receivers from 0.5 m to 50 km and 1e-4 Hz to
// 10 kHz, on a half-space, a three-layer earth, a conductive cover (0.5 S/m,
// 20 m over 1e-3 S/m) and a resistive cover (1e-4 S/m, 50 m over 1 S/m);
// where the estimate exceeds the target it says so.
std::vector<Result> fields(const Earth& earth, const std::vector<Receiver>& receivers);

}  // namespace csamt::hankel
