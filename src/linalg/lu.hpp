// Gaussian elimination with scaled partial pivoting for small complex systems,
// the substitution solve that uses its factors, and the solver's message lines.
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "common/records.hpp"

namespace csamt {

// Writes message line `code` (1: zero row, 2: singular matrix) to `out`.
void sing(int code, std::ostream& out);

// Factorises the n x n matrix `a` (column by column, leading dimension n) into
// lu.ul and lu.dsi; `a` is left unchanged.  Trouble is reported through sing()
// on `out` and the factorisation goes on.  1 <= n <= 30.
void decomp(LuRecords& lu, int n, const cplx* a, std::ostream& out);

// Solves A x = b with the factors of the latest decomp of order n.
// `x` must not alias `b`.
void solve(const LuRecords& lu, int n, const cplx* b, cplx* x);

}  // namespace csamt
