// Cheap analytic surface fields of the unit x- and y-directed dipoles at the
// origin over a uniform isotropic half-space, for tests about geometry (wire
// quadrature, source positions and azimuths, rotations) rather than the earth.
//
// Ex, Ey and Hz are the quasi-static closed forms (air an insulator):
//   Ex = [3 cos^2 phi - 2 + (1 - i k r) exp(i k r)] / (2 pi sigma r^3)
//   Ey = 3 sin phi cos phi / (2 pi sigma r^3)
//   Hz = -sin phi / (2 pi k^2 r^4) [3 - (3 - 3 i k r - k^2 r^2) exp(i k r)]
// with k = sqrt(i omega mu0 sigma), Im k > 0, exp(-i omega t).  The bracket
// of Hz is summed as its series -sum_{n>=2} (n-1)(n-3) w^n / n!, w = i k r,
// where |w| < 1 (it cancels to -(k r)^2 / 2 there).  Hx and Hy, which need
// Bessel products, are a stand-in with the same 1/r^2 singularity, the same
// algebraic 1/(k r^3) decay beyond the skin depth and the behaviour of a
// horizontal vector field of the dipole under rotation:
//   H_h = [c(r) (z x d) + e(r) (d . rhat)(z x rhat)],  w = i k r,
//   c = [(1 - w) exp(w) + 2 (1 - exp(w)) / w] / (4 pi r^2),
//   e = [-2 exp(w) + 3 (exp(w) - 1) / w] / (4 pi r^2).
// The y-dipole is the x-dipole turned by +90 degrees about z.
#pragma once

#include <cmath>
#include <complex>

#include "csamt1d/csamt1d.hpp"

namespace csamt_test {

struct HalfSpaceDipole {
  double sigma = 0.01;  // S/m
  double freq = 10.0;   // Hz

  std::complex<double> k() const {
    const double omega = 2.0 * csamt1d::pi * freq;
    return std::sqrt(std::complex<double>(0.0, omega * csamt1d::mu0 * sigma));
  }

  csamt1d::DipoleFields x_dipole(double x, double y) const {
    using C = std::complex<double>;
    const double r = std::hypot(x, y);
    const double c = x / r, s = y / r;
    const C kk = k();
    const C ikr = C(0.0, 1.0) * kk * r;
    const C ex = (3.0 * c * c - 2.0 + (1.0 - ikr) * std::exp(ikr)) / (2.0 * csamt1d::pi * sigma * r * r * r);
    const C ey = 3.0 * s * c / (2.0 * csamt1d::pi * sigma * r * r * r);
    C bracket;
    if (std::abs(ikr) < 1.0) {
      C term = ikr;  // w^n / n! built up from n = 1
      bracket = 0.0;
      for (int n = 2; n <= 40; ++n) {
        term *= ikr / static_cast<double>(n);
        bracket -= static_cast<double>((n - 1) * (n - 3)) * term;
      }
    } else {
      bracket = 3.0 - (3.0 - 3.0 * ikr - kk * kk * r * r) * std::exp(ikr);
    }
    const C hz = -s / (2.0 * csamt1d::pi * kk * kk * r * r * r * r) * bracket;
    const C ew = std::exp(ikr);
    const C cc = ((1.0 - ikr) * ew + 2.0 * (1.0 - ew) / ikr) / (4.0 * csamt1d::pi * r * r);
    const C ee = (-2.0 * ew + 3.0 * (ew - 1.0) / ikr) / (4.0 * csamt1d::pi * r * r);
    // d = x: z x d = (0, 1); d . rhat = c; z x rhat = (-s, c).
    const C hx = ee * c * (-s);
    const C hy = cc + ee * c * c;
    return {ex, ey, hx, hy, hz};
  }

  csamt1d::Fields operator()(double x, double y) const {
    const csamt1d::DipoleFields a = x_dipole(x, y);
    const csamt1d::DipoleFields b = x_dipole(y, -x);
    return {a, {-b.ey, b.ex, -b.hy, b.hx, b.hz}};
  }
};

}  // namespace csamt_test
