// Gauss-Jordan inverse of a small complex matrix, worked on a
// copy with column pivoting along the current row.  The steps of each pass
// follow a fixed order, which fixes the rounding of the result.
//
// The elements are held as (re, im) pairs of doubles: a product is
// (a c - b d, a d + b c) formed on both parts at once and a difference is
// taken part by part, which is what the complex operators give for finite
// values; the reciprocal of the pivot is the run-time library's complex
// division written out step for step.  The mode
// matrices that come here are sparse (most elements of the air's are 0 or 1),
// so an elimination term whose factor is exactly zero is skipped: it would
// only subtract a signed zero.  The pivot moduli are formed only for non-zero
// elements, and for an element on an axis the modulus is the absolute value of
// its one non-zero part, which is what hypot gives exactly; elsewhere bounds
// on the moduli decide most comparisons without forming them.

#include "linalg/gauss_jordan_inverse.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "csamt1d/errors.hpp"
#include "linalg/complex_division.hpp"
#include "linalg/complex_pair.hpp"
#include "linalg/modulus.hpp"

namespace csamt {
namespace {

constexpr int max_order = 10;  // bounded by the work arrays

void check_order(int n) {
  if (n < 1 || n > max_order) {
    throw std::invalid_argument("gauss_jordan_inverse: order " + std::to_string(n) + " outside 1..10");
  }
}

[[noreturn]] void singular(int row) {
  throw csamt1d::SingularMatrixError("Gauss-Jordan inverse: no pivot of modulus 1e-15 or more in row " +
                                     std::to_string(row + 1) + " (numerically singular matrix)");
}

// The elimination for order N (N = 0: the order n given at run time).
using pair::Pair;
using pair::times;
using pair::turned;

template <int N>
void gauss_jordan(const cplx* a, cplx* ainv, int n_run) {
  const int n = N > 0 ? N : n_run;
  constexpr int cap = N > 0 ? N : max_order;
  // Absolute pivot tolerance: independent of the size of the other elements.
  const double ep = 1.0e-15;

  Pair m[cap * cap];        // working matrix, column by column, 0-based
  std::int32_t column_order[cap];    // column order
  Pair b[cap];              // scaled pivot row
  Pair c[cap];              // saved pivot column
  bool bnz[cap];            // element of the scaled pivot row non-zero

  for (int p = 0; p < n * n; ++p) m[p] = Pair{a[p].real(), a[p].imag()};
  for (int j = 0; j < n; ++j) column_order[j] = j;

  for (int i = 0; i < n; ++i) {
    // Pivot: the first element of largest modulus in row i, columns i..n-1.
    // A zero element never wins; the moduli are formed only where their
    // bounds leave a comparison open.
    bool found = false;
    int k = i;
    modulus::Bound kb{0.0, 0.0};
    for (int j = i; j < n; ++j) {
      const double re = m[i + n * j][0];
      const double im = m[i + n * j][1];
      if (re == 0.0 && im == 0.0) continue;
      modulus::Bound jb = modulus::bound(re, im);
      if (found) {
        if (jb.hi <= kb.lo) continue;  // |a(i, j)| <= |a(i, k)|: the earlier one stays
        if (!(jb.lo > kb.hi)) {
          modulus::settle(kb, m[i + n * k][0], m[i + n * k][1]);
          modulus::settle(jb, re, im);
          if (!(jb.lo > kb.lo)) continue;
        }
      }
      found = true;
      k = j;
      kb = jb;
    }
    cplx y = found ? cplx(m[i + n * k][0], m[i + n * k][1]) : cplx(0.0, 0.0);
    if (!found) singular(i);
    if (kb.lo < ep) {
      modulus::settle(kb, y.real(), y.imag());
      if (kb.lo < ep) singular(i);
    }
    y = division::reciprocal(y);
    const Pair yv{y.real(), y.imag()};
    const Pair yn = turned(yv);

    // Column k takes over the old column i; column i becomes the pivot column
    // times -1/pivot; row i, in its new column order, is scaled by 1/pivot.
    for (int j = 0; j < n; ++j) {
      const Pair pc = m[j + n * k];
      c[j] = pc;
      m[j + n * k] = m[j + n * i];
      m[j + n * i] = -times(pc, yv, yn);
      b[j] = times(m[i + n * j], yv, yn);
      bnz[j] = b[j][0] != 0.0 || b[j][1] != 0.0;
      m[i + n * j] = b[j];
    }
    m[i + n * i] = yv;
    const std::int32_t iw = column_order[i];
    column_order[i] = column_order[k];
    column_order[k] = iw;

    // Eliminate outside row i and column i.
    for (int r = 0; r < n; ++r) {
      if (r == i) continue;
      const Pair cv = c[r];
      if (cv[0] == 0.0 && cv[1] == 0.0) continue;
      const Pair cn = turned(cv);
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        if (!bnz[j]) continue;
        m[r + n * j] = m[r + n * j] - times(b[j], cv, cn);
      }
    }
  }

  // Undo the column interchanges as row exchanges.
  for (int i = 0; i < n; ++i) {
    int k = 0;
    while (column_order[k] != i) ++k;
    if (k != i) {
      for (int j = 0; j < n; ++j) {
        const Pair w = m[i + n * j];
        m[i + n * j] = m[k + n * j];
        m[k + n * j] = w;
      }
      const std::int32_t iw = column_order[i];
      column_order[i] = column_order[k];
      column_order[k] = iw;
    }
  }

  for (int p = 0; p < n * n; ++p) ainv[p] = cplx(m[p][0], m[p][1]);
}

}  // namespace

void gauss_jordan_inverse(const cplx* a, cplx* ainv, int n) {
  check_order(n);
  switch (n) {
    case 4:
      gauss_jordan<4>(a, ainv, n);
      break;
    case 6:
      gauss_jordan<6>(a, ainv, n);
      break;
    default:
      gauss_jordan<0>(a, ainv, n);
      break;
  }
}

}  // namespace csamt
