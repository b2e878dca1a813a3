// Complex division written out inline, step for step as the run-time
// library's complex division forms it, so that the quotient is the same to the
// bit and no intermediate leaves the normal range where the library's does
// not.  Inline, it saves the call and, for a dividend 1, the dividend's work.
#pragma once

#include <cfloat>
#include <cmath>

#include "common/complex.hpp"

namespace csamt::division {

// (a + i b) / (c + i d): scaling by powers of two against overflow and
// underflow, then Smith's method.  The library's recovery of infinite and zero
// quotients from NaN + i NaN (division by zero, infinite operands) is reached
// only when both parts come out NaN; that case is handed to the library.
inline cplx divide(double a, double b, double c, double d) {
  constexpr double rmin = DBL_MIN;
  constexpr double rmin2 = DBL_EPSILON;
  constexpr double rminscal = 1.0 / DBL_EPSILON;
  constexpr double rbig = DBL_MAX / 2.0;
  constexpr double rmax2 = rbig * rmin2;
  const double a0 = a, b0 = b, c0 = c, d0 = d;
  double x, y;
  if (std::fabs(c) < std::fabs(d)) {
    if (std::fabs(d) >= rbig) {
      a = a / 2; b = b / 2; c = c / 2; d = d / 2;
    }
    if (std::fabs(d) < rmin2) {
      a = a * rminscal; b = b * rminscal; c = c * rminscal; d = d * rminscal;
    } else if (((std::fabs(a) < rmin) && (std::fabs(b) < rmax2) && (std::fabs(d) < rmax2)) ||
               ((std::fabs(b) < rmin) && (std::fabs(a) < rmax2) && (std::fabs(d) < rmax2))) {
      a = a * rminscal; b = b * rminscal; c = c * rminscal; d = d * rminscal;
    }
    const double ratio = c / d;
    const double denom = (c * ratio) + d;
    if (std::fabs(ratio) > rmin) {
      x = ((a * ratio) + b) / denom;
      y = ((b * ratio) - a) / denom;
    } else {
      x = ((c * (a / d)) + b) / denom;
      y = ((c * (b / d)) - a) / denom;
    }
  } else {
    if (std::fabs(c) >= rbig) {
      a = a / 2; b = b / 2; c = c / 2; d = d / 2;
    }
    if (std::fabs(c) < rmin2) {
      a = a * rminscal; b = b * rminscal; c = c * rminscal; d = d * rminscal;
    } else if (((std::fabs(a) < rmin) && (std::fabs(b) < rmax2) && (std::fabs(c) < rmax2)) ||
               ((std::fabs(b) < rmin) && (std::fabs(a) < rmax2) && (std::fabs(c) < rmax2))) {
      a = a * rminscal; b = b * rminscal; c = c * rminscal; d = d * rminscal;
    }
    const double ratio = d / c;
    const double denom = (d * ratio) + c;
    if (std::fabs(ratio) > rmin) {
      x = ((b * ratio) + a) / denom;
      y = (b - (a * ratio)) / denom;
    } else {
      x = (a + (d * (b / c))) / denom;
      y = (b - (d * (a / c))) / denom;
    }
  }
  if (std::isnan(x) && std::isnan(y)) return cplx(a0, b0) / cplx(c0, d0);
  return {x, y};
}

inline cplx divide(const cplx& num, const cplx& den) {
  return divide(num.real(), num.imag(), den.real(), den.imag());
}

// 1 / z.
inline cplx reciprocal(const cplx& z) { return divide(1.0, 0.0, z.real(), z.imag()); }

}  // namespace csamt::division
