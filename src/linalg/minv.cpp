// Gauss-Jordan inverse and determinant of a small complex matrix, worked on a
// copy with column pivoting along the current row.  The steps of each pass
// follow a fixed order, which fixes the rounding of the result.
//
// The work is done in real arithmetic on split real and imaginary parts: a
// product is (a c - b d, a d + b c) and a difference is taken part by part,
// which is what the complex operators give for finite values.  The mode
// matrices that come here are sparse (most elements of the air's are 0 or 1),
// so an elimination term whose factor is exactly zero is skipped: it would
// only subtract a signed zero.  The pivot moduli are formed only for non-zero
// elements, and for an element on an axis the modulus is the absolute value of
// its one non-zero part, which is what hypot gives exactly; elsewhere bounds
// on the moduli decide most comparisons without forming them.

#include "linalg/minv.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/fatal.hpp"
#include "linalg/complex_division.hpp"
#include "linalg/modulus.hpp"

namespace csamt {
namespace {

constexpr int max_order = 10;  // bounded by the work arrays

void check_order(int n) {
  if (n < 1 || n > max_order) {
    throw std::invalid_argument("minv: order " + std::to_string(n) + " outside 1..10");
  }
}

// The elimination for order N (N = 0: the order n given at run time).  With
// want_det false the determinant is neither formed nor stored.
template <int N, bool want_det>
void gauss_jordan(const cplx* a, cplx* ainv, int n_run, cplx* det) {
  const int n = N > 0 ? N : n_run;
  constexpr int cap = N > 0 ? N : max_order;
  // Absolute pivot tolerance: independent of the size of the other elements.
  const double ep = 1.0e-15;

  double mr[cap * cap];  // working matrix, column by column, 0-based
  double mi[cap * cap];
  std::int32_t mev[cap];  // column order
  double br[cap], bi[cap];  // scaled pivot row
  double cr[cap], ci[cap];  // saved pivot column
  bool bnz[cap];            // element of the scaled pivot row non-zero

  for (int p = 0; p < n * n; ++p) {
    mr[p] = a[p].real();
    mi[p] = a[p].imag();
  }
  cplx d(1.0, 0.0);
  for (int j = 0; j < n; ++j) mev[j] = j;

  for (int i = 0; i < n; ++i) {
    // Pivot: the first element of largest modulus in row i, columns i..n-1.
    // A zero element never wins; the moduli are formed only where their
    // bounds leave a comparison open.
    bool found = false;
    int k = i;
    modulus::Bound kb{0.0, 0.0};
    for (int j = i; j < n; ++j) {
      const double re = mr[i + n * j];
      const double im = mi[i + n * j];
      if (re == 0.0 && im == 0.0) continue;
      modulus::Bound jb = modulus::bound(re, im);
      if (found) {
        if (jb.hi <= kb.lo) continue;  // |a(i, j)| <= |a(i, k)|: the earlier one stays
        if (!(jb.lo > kb.hi)) {
          modulus::settle(kb, mr[i + n * k], mi[i + n * k]);
          modulus::settle(jb, re, im);
          if (!(jb.lo > kb.lo)) continue;
        }
      }
      found = true;
      k = j;
      kb = jb;
    }
    cplx y = found ? cplx(mr[i + n * k], mi[i + n * k]) : cplx(0.0, 0.0);
    if constexpr (want_det) d = d * y;
    if (!found) fatal::stop_code(4444, exit_singular_pivot);
    if (kb.lo < ep) {
      modulus::settle(kb, y.real(), y.imag());
      if (kb.lo < ep) fatal::stop_code(4444, exit_singular_pivot);
    }
    y = division::reciprocal(y);
    const double yr = y.real();
    const double yi = y.imag();

    // Column k takes over the old column i; column i becomes the pivot column
    // times -1/pivot; row i, in its new column order, is scaled by 1/pivot.
    for (int j = 0; j < n; ++j) {
      const double pr = mr[j + n * k];
      const double pi = mi[j + n * k];
      cr[j] = pr;
      ci[j] = pi;
      mr[j + n * k] = mr[j + n * i];
      mi[j + n * k] = mi[j + n * i];
      mr[j + n * i] = -(pr * yr - pi * yi);
      mi[j + n * i] = -(pr * yi + pi * yr);
      const double sr = mr[i + n * j];
      const double si = mi[i + n * j];
      br[j] = sr * yr - si * yi;
      bi[j] = sr * yi + si * yr;
      bnz[j] = br[j] != 0.0 || bi[j] != 0.0;
      mr[i + n * j] = br[j];
      mi[i + n * j] = bi[j];
    }
    mr[i + n * i] = yr;
    mi[i + n * i] = yi;
    const std::int32_t iw = mev[i];
    mev[i] = mev[k];
    mev[k] = iw;

    // Eliminate outside row i and column i.
    for (int r = 0; r < n; ++r) {
      if (r == i) continue;
      const double c_re = cr[r];
      const double c_im = ci[r];
      if (c_re == 0.0 && c_im == 0.0) continue;
      for (int j = 0; j < n; ++j) {
        if (j == i) continue;
        if (!bnz[j]) continue;
        const double b_re = br[j];
        const double b_im = bi[j];
        mr[r + n * j] = mr[r + n * j] - (b_re * c_re - b_im * c_im);
        mi[r + n * j] = mi[r + n * j] - (b_re * c_im + b_im * c_re);
      }
    }
  }

  // Undo the column interchanges as row exchanges; each one flips the sign
  // of the determinant.
  for (int i = 0; i < n; ++i) {
    int k = 0;
    while (mev[k] != i) ++k;
    if (k != i) {
      for (int j = 0; j < n; ++j) {
        const double wr = mr[i + n * j];
        const double wi = mi[i + n * j];
        mr[i + n * j] = mr[k + n * j];
        mi[i + n * j] = mi[k + n * j];
        mr[k + n * j] = wr;
        mi[k + n * j] = wi;
      }
      const std::int32_t iw = mev[i];
      mev[i] = mev[k];
      mev[k] = iw;
      if constexpr (want_det) d = -d;
    }
  }

  for (int p = 0; p < n * n; ++p) ainv[p] = cplx(mr[p], mi[p]);
  if constexpr (want_det) *det = d;
}

template <bool want_det>
void dispatch(const cplx* a, cplx* ainv, int n, cplx* det) {
  switch (n) {
    case 4:
      gauss_jordan<4, want_det>(a, ainv, n, det);
      break;
    case 6:
      gauss_jordan<6, want_det>(a, ainv, n, det);
      break;
    default:
      gauss_jordan<0, want_det>(a, ainv, n, det);
      break;
  }
}

}  // namespace

void minv(const cplx* a, cplx* ainv, int n, cplx& d) {
  check_order(n);
  dispatch<true>(a, ainv, n, &d);
}

void minv_inverse(const cplx* a, cplx* ainv, int n) {
  check_order(n);
  dispatch<false>(a, ainv, n, nullptr);
}

}  // namespace csamt
