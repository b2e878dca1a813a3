// Gaussian elimination with scaled partial pivoting for small complex systems,
// the substitution solve that uses its factors, and the solver's message lines.
#pragma once

#include <array>
#include <cstdint>
#include <iosfwd>

#include "common/complex.hpp"

namespace csamt {

// LU factors of a system of order n <= Cap (leading dimension Cap whatever the
// order) and its pivot order.  Rows of the factors are never moved: for
// r = pivot(k) the entries factor(r, j), j >= k, are row k of U and
// factor(r, j), j < k, the multipliers of row k of L.  A value local to the
// caller; nothing else holds it.
template <int Cap>
struct LuFactors {
  static constexpr int capacity = Cap;
  std::array<cplx, static_cast<std::size_t>(Cap * Cap)> lu{};
  std::array<std::int32_t, static_cast<std::size_t>(Cap)> order{};

  cplx& factor(int i, int j) { return lu[static_cast<std::size_t>((i - 1) + Cap * (j - 1))]; }
  const cplx& factor(int i, int j) const { return lu[static_cast<std::size_t>((i - 1) + Cap * (j - 1))]; }
  std::int32_t& pivot(int k) { return order[static_cast<std::size_t>(k - 1)]; }
  std::int32_t pivot(int k) const { return order[static_cast<std::size_t>(k - 1)]; }
};

// Writes solver message line `code` to `out` and flushes it:
//   1: " matrix with zero row in decompose."
//   2: " singular matrix decompose. zero divide in solve."
// Any other code is a programming error (std::invalid_argument).
void write_solver_message(int code, std::ostream& out);

// Factorises the n x n matrix `a` (column by column, leading dimension n) into
// `f`; `a` is left unchanged.  A zero row or a column without a usable pivot is
// reported by its message line on `*messages` (none when null) and the
// factorisation goes on; the solve then divides by the zero pivot, which a
// caller detects as a division-by-zero flag or a non-finite result.
// 1 <= n <= Cap; another order throws std::invalid_argument before anything is
// written.  Pivots are chosen by modulus scaled with the reciprocal of the
// largest modulus of their input row.  Instantiated for Cap = 2, 3 and 30.
template <int Cap>
void lu_factor(LuFactors<Cap>& f, int n, const cplx* a, std::ostream* messages);

// Solves A x = b with the factors of order n.  `x` must not alias `b`.
// 1 <= n <= Cap, else std::invalid_argument.
template <int Cap>
void lu_solve(const LuFactors<Cap>& f, int n, const cplx* b, cplx* x);

// Typed forms for a fixed order N (N = 2 or 3 in the surface coefficients).
template <int N>
LuFactors<N> lu_factor(const CMat<N>& a, std::ostream* messages) {
  LuFactors<N> f;
  lu_factor(f, N, a.data(), messages);
  return f;
}

template <int N>
CVec<N> lu_solve(const LuFactors<N>& f, const CVec<N>& b) {
  CVec<N> x;
  lu_solve(f, N, b.data(), x.data());
  return x;
}

}  // namespace csamt
