// Piecewise polynomials of J0 and J1 on 1 <= x < 25 (made by
// tools/hankel_filter/bessel_design.py): on [i, i + 1) both are polynomials of
// degree 12 in d = x - (i + 1/2), absolute error below 1e-16.
#pragma once

namespace csamt::transform {

inline constexpr int j01_first = 1;    // first interval [1, 2)
inline constexpr int j01_last = 25;    // the pieces end here
inline constexpr int j01_degree = 12;

extern const double j01_pieces[j01_last - j01_first][j01_degree + 1][2];

}  // namespace csamt::transform
