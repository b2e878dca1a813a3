// Gauss-Jordan inverse and determinant of a small complex matrix, worked in
// place in the output matrix with column pivoting along the current row.  The
// steps of each pass follow a fixed order, which fixes the rounding of the
// result.

#include "linalg/minv.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "common/fatal.hpp"

namespace csamt {

void minv(const cplx* a, cplx* ainv, int n, cplx& d) {
  constexpr int max_order = 10;  // bounded by mev, bv and cv
  if (n < 1 || n > max_order) {
    throw std::invalid_argument("minv: order " + std::to_string(n) + " outside 1..10");
  }

  // Absolute pivot tolerance: independent of the size of the other elements.
  const double ep = 1.0e-15;

  auto m = [ainv, n](int i, int j) -> cplx& {
    return ainv[static_cast<std::size_t>((i - 1) + n * (j - 1))];
  };
  std::array<std::int32_t, max_order> mev{};  // column order
  std::array<cplx, max_order> bv{};           // scaled pivot row
  std::array<cplx, max_order> cv{};           // saved pivot column
  auto mv = [&mev](int j) -> std::int32_t& { return mev[static_cast<std::size_t>(j - 1)]; };
  auto b = [&bv](int j) -> cplx& { return bv[static_cast<std::size_t>(j - 1)]; };
  auto c = [&cv](int j) -> cplx& { return cv[static_cast<std::size_t>(j - 1)]; };

  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= n; ++j) m(i, j) = a[static_cast<std::size_t>((i - 1) + n * (j - 1))];
  }
  d = cplx(1.0, 0.0);
  for (int j = 1; j <= n; ++j) mv(j) = j;

  for (int i = 1; i <= n; ++i) {
    // Pivot: the first element of largest modulus in row i, columns i..n.
    cplx y(0.0, 0.0);
    double ymod = 0.0;  // |y|, kept so that each modulus is formed once
    int k = i;
    for (int j = i; j <= n; ++j) {
      const double mod = std::abs(m(i, j));
      if (mod > ymod) {
        k = j;
        y = m(i, j);
        ymod = mod;
      }
    }
    d = d * y;
    if (ymod < ep) fatal::stop_code(4444, exit_singular_pivot);
    y = cplx(1.0, 0.0) / y;

    // Column k takes over the old column i; column i becomes the pivot column
    // times -1/pivot; row i, in its new column order, is scaled by 1/pivot.
    for (int j = 1; j <= n; ++j) {
      c(j) = m(j, k);
      m(j, k) = m(j, i);
      m(j, i) = -(c(j) * y);
      b(j) = m(i, j) * y;
      m(i, j) = b(j);  // the same product
    }
    m(i, i) = y;
    const std::int32_t iw = mv(i);
    mv(i) = mv(k);
    mv(k) = iw;

    // Eliminate outside row i and column i.
    for (int r = 1; r <= n; ++r) {
      if (r == i) continue;
      for (int j = 1; j <= n; ++j) {
        if (j == i) continue;
        m(r, j) = m(r, j) - b(j) * c(r);
      }
    }
  }

  // Undo the column interchanges as row exchanges; each one flips the sign
  // of the determinant.
  for (int i = 1; i <= n; ++i) {
    int k = 1;
    while (mv(k) != i) ++k;
    if (k != i) {
      for (int j = 1; j <= n; ++j) {
        const cplx w = m(i, j);
        m(i, j) = m(k, j);
        m(k, j) = w;
      }
      const std::int32_t iw = mv(i);
      mv(i) = mv(k);
      mv(k) = iw;
      d = -d;
    }
  }
}

}  // namespace csamt
