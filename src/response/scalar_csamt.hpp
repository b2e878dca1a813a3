// Scalar CSAMT: the Cagniard apparent resistivity and phase a crew computes
// in the field from one source, with the electric field along the source and
// the magnetic field perpendicular to it:
//   Z = E_par / H_perp,  E_par = E . d,  H_perp = H . (z x d),
// d = (cos a, sin a) the source direction, z x d = (-sin a, cos a) (d turned by
// +90 degrees, from x towards y).  For an x-directed source this is Ex / Hy,
// for a y-directed one Ey / (-Hx): far from the source over a layered earth the
// phase is near -45 degrees (exp(-i omega t)) for any azimuth, the quadrant of
// Zxy.  rho_a = |Z|^2 / (omega mu0) in ohm m, phase arg(Z) in degrees.
#pragma once

#include "csamt1d/csamt1d.hpp"

namespace csamt::response {

struct ScalarCsamt {
  csamt1d::cplx z{};   // ohm
  double rho_a = 0.0;  // ohm m
  double phase_deg = 0.0;
};

// Throws std::domain_error when H_perp is exactly zero (the receiver on the
// source's axis line where the perpendicular field vanishes by symmetry is
// still fine: only an exact zero is refused).
ScalarCsamt scalar_csamt(const csamt1d::DipoleFields& f, double source_azimuth_deg, double freq);

}  // namespace csamt::response
