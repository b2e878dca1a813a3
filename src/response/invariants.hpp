// Rotation-invariant readings of the impedance tensor and the tipper.
//
// Time dependence: the program's Z is for exp(-i omega t).  The phase tensor
// and the induction arrows are defined, as MT practice defines them, on the
// exp(+i omega t) impedance and tipper, the complex conjugates; they are formed
// here from those so that their values read as in the literature (a 1-D earth
// with 45-degree phase gives Phi = identity).
#pragma once

#include "csamt1d/csamt1d.hpp"

namespace csamt::response {

// Determinant (Berdichevsky) impedance Z_det = sqrt(Zxx Zyy - Zxy Zyx), the
// root in the half plane of Zxy - Zyx (both rotation invariants; over a 1-D
// earth Z_det = Zxy), with its Cagniard apparent resistivity and phase arg
// Z_det (near -45 degrees over a uniform half-space, exp(-i omega t)).
struct DeterminantImpedance {
  csamt1d::cplx z{};
  double rho_a = 0.0;
  double phase_deg = 0.0;
};
DeterminantImpedance determinant_impedance(const csamt1d::Tensor& t, double freq);

// Phase tensor Phi = X^-1 Y, Z+ = X + i Y the exp(+i omega t) impedance
// (Caldwell, Bibby and Brown, 2004).  With
//   Pi1 = sqrt((P11 - P22)^2 + (P12 + P21)^2) / 2,
//   Pi2 = sqrt((P11 + P22)^2 + (P12 - P21)^2) / 2,
// phi_max = Pi2 + Pi1, phi_min = Pi2 - Pi1 (their arctangents in degrees are
// the principal phases), the skew angle beta = atan2(P12 - P21, P11 + P22) / 2,
// alpha = atan2(P12 + P21, P11 - P22) / 2, and the strike alpha - beta: the
// direction (degrees from x towards y, in (-90, 90], ambiguous by 90 like any
// MT strike) of the principal axis of phi_max.  phi_max, phi_min and beta are
// invariant under rotation of the axes; alpha and the strike turn with them.
// `defined` is false when X is singular (no phase tensor exists).
struct PhaseTensor {
  bool defined = false;
  double p11 = 0.0, p12 = 0.0, p21 = 0.0, p22 = 0.0;
  double phi_max = 0.0, phi_min = 0.0;
  double phi_max_deg = 0.0, phi_min_deg = 0.0;  // atan(phi_max), atan(phi_min) in degrees
  double beta_deg = 0.0;                        // skew
  double alpha_deg = 0.0;
  double strike_deg = 0.0;  // alpha - beta, in (-90, 90]
};
PhaseTensor phase_tensor(const csamt1d::Tensor& t);

// Tipper magnitude |T| = sqrt(|A|^2 + |B|^2) and the induction arrows in the
// Parkinson convention: the reversed real and imaginary parts of the
// exp(+i omega t) tipper, (-Re A, -Re B) and (-Im A+, -Im B+) = (Im A, Im B) of
// this program's tipper, which point towards concentrations of current (good
// conductors).  Azimuths in degrees from x towards y, in (-180, 180] (0 for a
// zero arrow).
struct InductionArrows {
  double magnitude = 0.0;  // |T|
  double real_x = 0.0, real_y = 0.0, real_length = 0.0, real_azimuth_deg = 0.0;
  double imag_x = 0.0, imag_y = 0.0, imag_length = 0.0, imag_azimuth_deg = 0.0;
};
InductionArrows induction_arrows(const csamt1d::Tensor& t);

}  // namespace csamt::response
