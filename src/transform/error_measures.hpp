// The scaled-error metric of the field accuracy targets and of every path's
// error estimate: a difference of the electric (magnetic) components of one
// dipole's fields over the largest |E| (|H|) of that dipole,
//
//   e_E = max(|dEx|, |dEy|) / max(|Ex|, |Ey|),
//   e_H = max(|dHx|, |dHy|, |dHz|) / max(|Hx|, |Hy|, |Hz|),
//
// so that a small component (Ey on the x axis, which vanishes there) is held
// to the accuracy of the large ones and not to its own size.  For both
// dipoles the larger of the two is taken.  The fields are any type with the
// complex members ex, ey, hx, hy, hz (a dipole) or x and y of such a type (the
// two dipoles); the maxima and the quotient are formed in the order written
// above, so every user gets the same bits.
#pragma once

#include <algorithm>
#include <complex>

namespace csamt::transform {

// The part of a path's error that its two evaluations (filter a and filter b,
// the nested inner rules) share and their difference does not see, as a scaled
// error (above), added to the estimates.  Measured as the largest amount by
// which twice the difference falls short of the error against independent
// solutions.  Hankel path: 2.7e-7 on the 288 rows of
// tools/hankel_filter/reference_table.out (resistive cover, 0.1 mHz, 15.8 km;
// that reference is good to 3.3e-7 there), 1.5e-7 on the 144 rows of
// tools/accuracy_table.out (resistive cover, 1 kHz, 20.6 km; reference good to
// 1e-10), 4.4e-7 on 71 of the 72 rows of tools/hankel_filter/accuracy_table.out
// (resistive cover, 0.1 mHz, 8 km; reference.py good to 5e-6 there).  The 72nd,
// 2.8e-6 at 1 Hz and 8 km under the resistive cover, is reference.py's own:
// tools/reference_isotropic.py puts the error of the same fields at 7.8e-8.
// Polar path: 4.2e-7 (20 km, 1 kHz, tools/polar/reference_check.out).  Half the
// 1e-6 target, so that an estimate within the target remains possible.
constexpr double shared_filter_error = 5e-7;

template <class Dipole>
double largest_e(const Dipole& d) {
  return std::max(std::abs(d.ex), std::abs(d.ey));
}

template <class Dipole>
double largest_h(const Dipole& d) {
  return std::max({std::abs(d.hx), std::abs(d.hy), std::abs(d.hz)});
}

// |value - other| scaled by the largest field of `value`.
template <class Dipole>
double scaled_difference_e(const Dipole& value, const Dipole& other) {
  return std::max(std::abs(value.ex - other.ex), std::abs(value.ey - other.ey)) / largest_e(value);
}

template <class Dipole>
double scaled_difference_h(const Dipole& value, const Dipole& other) {
  return std::max({std::abs(value.hx - other.hx), std::abs(value.hy - other.hy), std::abs(value.hz - other.hz)}) /
         largest_h(value);
}

// The larger over the x- and y-directed dipoles.
template <class Pair>
double scaled_difference_e_both(const Pair& value, const Pair& other) {
  return std::max(scaled_difference_e(value.x, other.x), scaled_difference_e(value.y, other.y));
}

template <class Pair>
double scaled_difference_h_both(const Pair& value, const Pair& other) {
  return std::max(scaled_difference_h(value.x, other.x), scaled_difference_h(value.y, other.y));
}

}  // namespace csamt::transform
