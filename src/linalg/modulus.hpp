// Moduli of complex elements for pivot searches, formed only where a
// comparison needs them.
#pragma once

#include <algorithm>
#include <cmath>

namespace csamt::modulus {

// An interval [lo, hi] that holds std::abs(re + i im) of a non-zero element;
// lo == hi when the modulus is known exactly, lo < hi otherwise.
struct Bound {
  double lo;
  double hi;
  bool exact() const { return lo == hi; }
};

// With p the larger part, p <= |z| <= sqrt(2) p; the margins are far wider
// than hypot's rounding, so a comparison that the bounds decide is the one
// that the formed moduli would give.  Outside 1e-150 .. 1e150 the modulus is
// formed, which keeps the bounds and their products with a row scale of the
// same range clear of underflow and overflow.
inline Bound bound(double re, double im) {
  const double ar = std::fabs(re);
  const double ai = std::fabs(im);
  if (ai == 0.0) return {ar, ar};
  if (ar == 0.0) return {ai, ai};
  const double p = std::max(ar, ai);
  if (p >= 1.0e-150 && p <= 1.0e150) return {0.999 * p, 1.5 * p};
  const double m = std::hypot(re, im);
  return {m, m};
}

// Makes b exact: the modulus of its element, formed.
inline void settle(Bound& b, double re, double im) {
  if (!b.exact()) b.lo = b.hi = std::hypot(re, im);
}

}  // namespace csamt::modulus
