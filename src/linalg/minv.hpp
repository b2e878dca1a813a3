// Gauss-Jordan inverse and determinant of a small complex matrix.
#pragma once

#include "common/complex.hpp"

namespace csamt {

// Inverts the n x n matrix `a` (column by column, leading dimension n) into
// `ainv` and returns its determinant in `d`; `a` is left unchanged.  A pivot of
// modulus below 1e-15 stops the run with stop code 4444.  1 <= n <= 10.
void minv(const cplx* a, cplx* ainv, int n, cplx& d);

}  // namespace csamt
