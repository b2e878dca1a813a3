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
