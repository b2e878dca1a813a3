// Complex-number conventions and small fixed matrices shared by every subsystem.
#pragma once

#include <array>
#include <complex>

namespace csamt {

// Double-precision complex: real part first.  Products are full complex
// products, divisions full complex divisions, std::sqrt the principal root.
using cplx = std::complex<double>;

inline constexpr cplx kI{0.0, 1.0};

// R x C complex matrix stored column by column, accessed from 1 so that code
// reads like the algorithm: t(4, 1) = ccc.
template <int R, int C = R>
struct CMat {
  static constexpr int rows = R;
  static constexpr int cols = C;
  std::array<cplx, static_cast<std::size_t>(R * C)> a{};

  constexpr cplx& operator()(int i, int j) { return a[static_cast<std::size_t>((i - 1) + R * (j - 1))]; }
  constexpr const cplx& operator()(int i, int j) const {
    return a[static_cast<std::size_t>((i - 1) + R * (j - 1))];
  }
  cplx* data() { return a.data(); }
  const cplx* data() const { return a.data(); }
};

// Complex vector of N entries accessed from 1.
template <int N>
struct CVec {
  static constexpr int size = N;
  std::array<cplx, static_cast<std::size_t>(N)> a{};

  constexpr cplx& operator()(int i) { return a[static_cast<std::size_t>(i - 1)]; }
  constexpr const cplx& operator()(int i) const { return a[static_cast<std::size_t>(i - 1)]; }
  cplx* data() { return a.data(); }
  const cplx* data() const { return a.data(); }
};

}  // namespace csamt
