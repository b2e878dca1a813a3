/*
 * Projects the horizontal fields on the source direction and its perpendicular, then reduces their
 * ratio to resistivity and phase.
 */
#include "response/scalar_csamt.hpp"

#include <stdexcept>

#include "common/angles.hpp"

namespace csamt::response {

ScalarCsamt scalar_csamt(const csamt1d::DipoleFields& f, double source_azimuth_deg, double freq) {
  double c = 0.0, s = 0.0;
  cos_sin_deg(source_azimuth_deg, c, s);
  const csamt1d::cplx e_par = c * f.ex + s * f.ey;
  const csamt1d::cplx h_perp = -s * f.hx + c * f.hy;
  // Tested before the division, so a zero denominator throws; a tiny nonzero one passes.
  if (h_perp == csamt1d::cplx(0.0, 0.0)) {
    throw std::domain_error("scalar CSAMT: the magnetic field perpendicular to the source is zero");
  }
  ScalarCsamt out;
  out.z = e_par / h_perp;
  out.rho_a = csamt1d::apparent_resistivity(out.z, freq);
  out.phase_deg = csamt1d::phase_degrees(out.z);
  return out;
}

}  // namespace csamt::response
