// Quasi-static surface fields of the unit x- and y-directed electric dipoles on
// a uniform half-space (air an insulator), from the textbook closed forms:
// written apart from the Hankel path, to check it.
#pragma once

#include <cmath>
#include <complex>

namespace half_space {

using cplx = std::complex<double>;
inline constexpr double pi = 3.141592653589793;
inline constexpr double mu0 = 4e-7 * pi;

struct Surface {
  cplx ex, ey, hz;
};

// 3 - (3 - 3z + z^2) e^z, z = i k rho; by its series z^2/2 - sum_{n>=4} (n-1)(n-3) z^n/n!
// where |z| is small and the bracket cancels.
inline cplx hz_bracket(cplx z) {
  if (std::abs(z) < 0.5) {
    cplx sum = z * z / 2.0, zn = z * z * z;
    double fact = 6.0;
    for (int n = 4; n < 40; ++n) {
      zn *= z;
      fact *= n;
      sum -= static_cast<double>((n - 1) * (n - 3)) / fact * zn;
    }
    return sum;
  }
  return 3.0 - (3.0 - 3.0 * z + z * z) * std::exp(z);
}

inline Surface x_dipole(double sigma, double freq, double x, double y) {
  const double omega = 2.0 * pi * freq;
  const cplx k = std::sqrt(cplx(0.0, omega * mu0 * sigma));  // Im k > 0
  const double rho = std::hypot(x, y), c = x / rho, s = y / rho;
  const cplx ikr = cplx(0.0, 1.0) * k * rho;
  Surface f;
  f.ex = (3.0 * c * c - 2.0 + (1.0 - ikr) * std::exp(ikr)) / (2.0 * pi * sigma * rho * rho * rho);
  f.ey = 3.0 * s * c / (2.0 * pi * sigma * rho * rho * rho);
  // Hz = -s/(2 pi k^2 rho^4) [3 - (3 - 3 i k rho - k^2 rho^2) e^{i k rho}]
  f.hz = -s / (2.0 * pi * k * k * rho * rho * rho * rho) * hz_bracket(ikr);
  return f;
}

// The y-dipole is the x-dipole turned by +90 degrees about z.
inline Surface y_dipole(double sigma, double freq, double x, double y) {
  const Surface r = x_dipole(sigma, freq, y, -x);
  return {-r.ey, r.ex, r.hz};
}

}  // namespace half_space
