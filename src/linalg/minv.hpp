// Gauss-Jordan inverse and determinant of a small complex matrix.
#pragma once

#include "common/complex.hpp"

namespace csamt {

// Inverts the n x n matrix `a` (column by column, leading dimension n) into
// `ainv` and returns its determinant in `d`; `a` is left unchanged.  A pivot of
// modulus below 1e-15 (an absolute tolerance) stops the run through
// fatal::stop_code: everything written is flushed, "STOP 4444" goes to
// standard error and the process ends with exit_singular_pivot (6).
// 1 <= n <= 10; another order throws std::invalid_argument before anything is
// written.
void minv(const cplx* a, cplx* ainv, int n, cplx& d);

// The same inverse, bit for bit, for callers that never read the determinant:
// it is not formed.  Same pivot tolerance, stop and order range as minv.
void minv_inverse(const cplx* a, cplx* ainv, int n);

}  // namespace csamt
