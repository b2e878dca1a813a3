// Quasi-static surface fields of horizontal electric dipoles of unit moment on a
// uniform isotropic half-space, time dependence exp(-i omega t), air an
// insulator.  Written from the textbook closed forms, independently of the
// wavenumber integration, to check it.
#pragma once

#include <cmath>
#include <complex>

#include "csamt1d/constants.hpp"

namespace closed_form {

using cplx = std::complex<double>;

struct Surface {
  cplx ex, ey, hz;
};

// 3 - (3 - 3z + z^2) e^z with z = i k rho, which cancels to z^2/2 for small z:
// the series is z^2/2 - sum_{n>=4} (n-1)(n-3) z^n / n!.
inline cplx hz_bracket(cplx z) {
  if (std::abs(z) < 0.5) {
    cplx sum = z * z / 2.0;
    cplx zn = z * z * z;  // z^3
    double fact = 6.0;    // 3!
    for (int n = 4; n < 40; ++n) {
      zn *= z;
      fact *= n;
      sum -= static_cast<double>((n - 1) * (n - 3)) / fact * zn;
    }
    return sum;
  }
  return 3.0 - (3.0 - 3.0 * z + z * z) * std::exp(z);
}

// x-directed dipole at the origin, receiver at (x, y).
inline Surface x_dipole(double sigma, double freq, double x, double y) {
  const double omega = 2.0 * csamt1d::pi * freq;
  const cplx k = std::sqrt(cplx(0.0, omega * csamt1d::mu0 * sigma));  // Im k > 0
  const double rho = std::hypot(x, y);
  const double c = x / rho;
  const double s = y / rho;
  const cplx ikr = cplx(0.0, 1.0) * k * rho;
  Surface f;
  f.ex = (3.0 * c * c - 2.0 + (1.0 - ikr) * std::exp(ikr)) / (2.0 * csamt1d::pi * sigma * std::pow(rho, 3));
  f.ey = 3.0 * s * c / (2.0 * csamt1d::pi * sigma * std::pow(rho, 3));
  f.hz = -s / (2.0 * csamt1d::pi * k * k * std::pow(rho, 4)) * hz_bracket(ikr);
  return f;
}

// y-directed dipole: the x-dipole solution turned by +90 degrees about z.
inline Surface y_dipole(double sigma, double freq, double x, double y) {
  const Surface r = x_dipole(sigma, freq, y, -x);
  return {-r.ey, r.ex, r.hz};
}

}  // namespace closed_form
