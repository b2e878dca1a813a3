// Gaussian elimination with scaled partial pivoting for small complex systems,
// the substitution solve that uses its factors, and the solver's message lines.
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "common/records.hpp"

namespace csamt {

// Writes message line `code` to `out` and flushes it:
//   1: " matrix with zero row in decompose."
//   2: " singular matrix decompose. zero divide in solve."
// Any other code is a programming error (std::invalid_argument).
void sing(int code, std::ostream& out);

// Factorises the n x n matrix `a` (column by column, leading dimension n) into
// lu.ul and lu.dsi; `a` is left unchanged.  Trouble is reported through sing()
// on `out` and the factorisation goes on.  1 <= n <= 30; another order throws
// std::invalid_argument before anything is written.
//
// Pivots are chosen by modulus scaled with the reciprocal of the largest
// modulus of their input row; only lu.dsi records the interchanges (rows of
// lu.ul stay where they are), and for r = dsi(k) the entries ul(r, j), j >= k,
// are row k of U and ul(r, j), j < k, the multipliers of row k of L.
void decomp(LuRecords& lu, int n, const cplx* a, std::ostream& out);

// Solves A x = b with the factors of the latest decomp of order n.
// `x` must not alias `b`.  No test of its own: after a factorisation that
// decomp reported singular it divides by the zero pivot, which ends the run
// through the floating-point trap.  1 <= n <= 30, else std::invalid_argument.
void solve(const LuRecords& lu, int n, const cplx* b, cplx* x);

}  // namespace csamt
