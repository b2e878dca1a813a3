// Gaussian elimination with scaled partial pivoting for a small complex
// system of fixed order with several right-hand sides, written for speed:
// sizes are compared by the larger part of each element (peak, within a factor
// sqrt 2 of the modulus, so no hypot is formed), each pivot's reciprocal is
// formed once and the multipliers and the back substitution multiply by it.
// The pivots are those of a modulus-based search up to that factor sqrt 2 in
// the comparisons, which keeps the growth bounded as in partial pivoting; the
// results agree with lu_factor/lu_solve to rounding, not to the bit.
#pragma once

#include <algorithm>
#include <cmath>

#include "common/complex.hpp"
#include "linalg/complex_division.hpp"
#include "linalg/complex_pair.hpp"

namespace csamt::small {

inline double peak(const pair::Pair& z) { return std::max(std::fabs(z[0]), std::fabs(z[1])); }

// Solves a X = b for X (N x K), a of order N.  Returns false, with x
// unspecified, when a row of a is zero (or its scale leaves the range) or no
// non-zero pivot is left in a column, NaN included: the caller then takes the
// path that reports it (lu_factor's message lines).
//
// Divide (false by default): with true, each multiplier is the quotient of its
// element by the pivot (division::divide, Smith's method with its scaling, as
// lu_factor forms it) rather than the product with the pivot's reciprocal, so
// that a system whose elements leave the normal range in that quotient raises
// the underflow lu_factor raises there.
template <int N, int K, bool Divide = false>
bool solve(const CMat<N>& a, const CMat<N, K>& b, CMat<N, K>& x) {
  using P = pair::Pair;
  P m[N][N];
  P r[N][K];
  double scale[N];
  for (int i = 0; i < N; ++i) {
    double s = 0.0;
    for (int j = 0; j < N; ++j) {
      m[i][j] = pair::of(a(i + 1, j + 1));
      s = std::max(s, peak(m[i][j]));
    }
    if (!(s > 0.0)) return false;
    scale[i] = 1.0 / s;
    if (!std::isfinite(scale[i])) return false;
    for (int j = 0; j < K; ++j) r[i][j] = pair::of(b(i + 1, j + 1));
  }
  int row[N];
  for (int i = 0; i < N; ++i) row[i] = i;
  P inv_pivot[N];
  for (int k = 0; k < N; ++k) {
    int best = k;
    double best_size = peak(m[row[k]][k]) * scale[row[k]];
    for (int i = k + 1; i < N; ++i) {
      const double size = peak(m[row[i]][k]) * scale[row[i]];
      if (size > best_size) {
        best = i;
        best_size = size;
      }
    }
    if (!(best_size > 0.0)) return false;
    std::swap(row[k], row[best]);
    const int p = row[k];
    const cplx piv = division::reciprocal(pair::to_cplx(m[p][k]));
    inv_pivot[k] = pair::of(piv);
    const P pv = inv_pivot[k];
    const P pn = pair::turned(pv);
    for (int i = k + 1; i < N; ++i) {
      const int q = row[i];
      P f;
      if constexpr (Divide) {
        f = pair::of(division::divide(pair::to_cplx(m[q][k]), pair::to_cplx(m[p][k])));
      } else {
        f = pair::times(m[q][k], pv, pn);
      }
      if (f[0] == 0.0 && f[1] == 0.0) continue;
      const P fn = pair::turned(f);
      for (int j = k + 1; j < N; ++j) m[q][j] = m[q][j] - pair::times(m[p][j], f, fn);
      for (int j = 0; j < K; ++j) r[q][j] = r[q][j] - pair::times(r[p][j], f, fn);
    }
  }
  for (int c = 0; c < K; ++c) {
    P y[N];
    for (int k = N - 1; k >= 0; --k) {
      const int p = row[k];
      P s = r[p][c];
      for (int j = k + 1; j < N; ++j) {
        const P yj = y[j];
        s = s - pair::times(m[p][j], yj, pair::turned(yj));
      }
      y[k] = pair::times(s, inv_pivot[k], pair::turned(inv_pivot[k]));
    }
    for (int k = 0; k < N; ++k) x(k + 1, c + 1) = pair::to_cplx(y[k]);
  }
  return true;
}

}  // namespace csamt::small
