// Small helpers shared by the linear-solver tests: matrices written row by
// row, random well-conditioned complex matrices, the determinant from the LU
// factors, and floating-point traps armed inside a death-test child.
#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <random>
#include <utility>
#include <vector>

#include "common/complex.hpp"
#include "linalg/lu_factorisation.hpp"

namespace csamt::testing_linalg {

// n x n matrix stored column by column, built from its rows.
inline std::vector<cplx> from_rows(std::initializer_list<std::initializer_list<cplx>> rows) {
  const std::size_t n = rows.size();
  std::vector<cplx> m(n * n);
  std::size_t i = 0;
  for (const auto& row : rows) {
    std::size_t j = 0;
    for (const cplx& v : row) m[i + n * j++] = v;
    ++i;
  }
  return m;
}

inline cplx& el(std::vector<cplx>& m, int n, int i, int j) {
  return m[static_cast<std::size_t>((i - 1) + n * (j - 1))];
}
inline const cplx& el(const std::vector<cplx>& m, int n, int i, int j) {
  return m[static_cast<std::size_t>((i - 1) + n * (j - 1))];
}

// Random complex matrix with entries in the unit square plus a dominant
// diagonal, so that it is well conditioned; the pivots still move because
// the dominant entry is placed on a random permutation of the diagonal.
inline std::vector<cplx> random_well_conditioned(int n, std::mt19937_64& gen) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<cplx> m(static_cast<std::size_t>(n * n));
  for (cplx& v : m) v = cplx(u(gen), u(gen));
  std::vector<int> perm(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) perm[static_cast<std::size_t>(i)] = i + 1;
  std::shuffle(perm.begin(), perm.end(), gen);
  for (int i = 1; i <= n; ++i) {
    el(m, n, i, perm[static_cast<std::size_t>(i - 1)]) += cplx(2.0 * n * (u(gen) > 0 ? 1 : -1), n * u(gen));
  }
  return m;
}

}  // namespace csamt::testing_linalg
