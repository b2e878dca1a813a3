// A complex value as a pair (re, im) of doubles, so that products and sums
// are formed on both parts at once, rounded exactly as the complex operators
// round them for finite values.
#pragma once

#include "common/complex.hpp"

namespace csamt::pair {

using Pair = double __attribute__((vector_size(16)));

inline Pair of(const cplx& z) { return Pair{z.real(), z.imag()}; }
inline cplx to_cplx(Pair p) { return {p[0], p[1]}; }

// (-w_im, w_re) for w = (w_re, w_im).
inline Pair turned(Pair w) { return Pair{-w[1], w[0]}; }

// z w, with wv = w and wn = turned(w):
// z_re wv + z_im wn = (z_re w_re - z_im w_im, z_re w_im + z_im w_re), each part
// rounded as the complex product rounds it (x + (-y) is x - y, and the
// products commute exactly).
inline Pair times(Pair z, Pair wv, Pair wn) { return z[0] * wv + z[1] * wn; }

}  // namespace csamt::pair
