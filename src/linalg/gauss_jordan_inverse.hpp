// Gauss-Jordan inverse of a small complex matrix.
#pragma once

#include "common/complex.hpp"

namespace csamt {

// Inverts the n x n matrix `a` (column by column, leading dimension n) into
// `ainv`; `a` is left unchanged.  A pivot of modulus below 1e-15 (an absolute
// tolerance) throws csamt1d::SingularMatrixError; `ainv` is then unspecified.
// 1 <= n <= 10; another order throws std::invalid_argument before anything is
// written.
void gauss_jordan_inverse(const cplx* a, cplx* ainv, int n);

// Typed form for the fixed orders of the mode matrices.
template <int N>
CMat<N> gauss_jordan_inverse(const CMat<N>& a) {
  CMat<N> inv;
  gauss_jordan_inverse(a.data(), inv.data(), N);
  return inv;
}

}  // namespace csamt
