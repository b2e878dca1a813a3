/*
 * Reduces an impedance tensor and tipper to scalar readings, each function working from its
 * arguments alone. The phase tensor and arrows change time convention by sign flips on imaginary
 * or real parts, while the determinant impedance keeps the program's own sign. Two helpers fold
 * angles so that one direction has one value.
 */
#include "response/invariants.hpp"

#include <cmath>

#include "common/constants.hpp"

namespace csamt::response {
namespace {

constexpr double deg = 180.0 / pi;

// Angle in (-90, 90].
double half_turn(double a) {
  while (a > 90.0) a -= 180.0;
  while (a <= -90.0) a += 180.0;
  return a;
}

// In (-180, 180]: a component -0 (the reversal of an exact 0) gives 180, not -180.
double azimuth(double x, double y) {
  if (x == 0.0 && y == 0.0) return 0.0;
  const double a = std::atan2(y, x) * deg;
  return a <= -180.0 ? a + 360.0 : a;
}

}  // namespace

DeterminantImpedance determinant_impedance(const csamt1d::Tensor& t, double freq) {
  csamt1d::cplx z = std::sqrt(t.zxx * t.zyy - t.zxy * t.zyx);
  const csamt1d::cplx ref = t.zxy - t.zyx;
  // The principal root has a non-negative real part, which can be the wrong half plane: Zxy =
  // -1+i, Zyx = 1-i gives z = 1-i, the product's real part is -4, and z becomes -1+i.
  if ((z * std::conj(ref)).real() < 0.0) z = -z;
  return {z, csamt1d::apparent_resistivity(z, freq), csamt1d::phase_degrees(z)};
}

PhaseTensor phase_tensor(const csamt1d::Tensor& t) {
  // exp(+i omega t): Z+ = conj(Z), so X = Re Z and Y = -Im Z.
  const double x11 = t.zxx.real(), x12 = t.zxy.real(), x21 = t.zyx.real(), x22 = t.zyy.real();
  const double y11 = -t.zxx.imag(), y12 = -t.zxy.imag(), y21 = -t.zyx.imag(), y22 = -t.zyy.imag();
  PhaseTensor p;
  const double det = x11 * x22 - x12 * x21;
  const double scale = std::fabs(x11 * x22) + std::fabs(x12 * x21);
  // Written negated so that NaN and an all-zero X (0 > 0 is false) also leave p undefined.
  if (!(std::fabs(det) > 1e-14 * scale) || !std::isfinite(det)) return p;
  // X^-1 = [[x22, -x12], [-x21, x11]] / det
  p.p11 = (x22 * y11 - x12 * y21) / det;
  p.p12 = (x22 * y12 - x12 * y22) / det;
  p.p21 = (x11 * y21 - x21 * y11) / det;
  p.p22 = (x11 * y22 - x21 * y12) / det;
  const double pi1 = 0.5 * std::hypot(p.p11 - p.p22, p.p12 + p.p21);
  const double pi2 = 0.5 * std::hypot(p.p11 + p.p22, p.p12 - p.p21);
  p.phi_max = pi2 + pi1;
  // Negative when det Phi is, since pi2^2 - pi1^2 = det Phi.
  p.phi_min = pi2 - pi1;
  p.phi_max_deg = std::atan(p.phi_max) * deg;
  p.phi_min_deg = std::atan(p.phi_min) * deg;
  p.beta_deg = 0.5 * std::atan2(p.p12 - p.p21, p.p11 + p.p22) * deg;
  p.alpha_deg = 0.5 * std::atan2(p.p12 + p.p21, p.p11 - p.p22) * deg;
  // Both angles lie within 90 of zero, so one fold suffices: 80 - (-30) = 110 becomes -70.
  p.strike_deg = half_turn(p.alpha_deg - p.beta_deg);
  p.defined = true;
  return p;
}

InductionArrows induction_arrows(const csamt1d::Tensor& t) {
  InductionArrows a;
  a.magnitude = std::sqrt(std::norm(t.a) + std::norm(t.b));
  a.real_x = -t.a.real();
  a.real_y = -t.b.real();
  a.imag_x = t.a.imag();
  a.imag_y = t.b.imag();
  a.real_length = std::hypot(a.real_x, a.real_y);
  a.imag_length = std::hypot(a.imag_x, a.imag_y);
  a.real_azimuth_deg = azimuth(a.real_x, a.real_y);
  a.imag_azimuth_deg = azimuth(a.imag_x, a.imag_y);
  return a;
}

}  // namespace csamt::response
