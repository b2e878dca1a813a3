// Physical and numerical constants of csamt1d, one name per quantity.
#pragma once

#include <cmath>

namespace csamt1d {

inline constexpr double pi = 3.141592653589793;

// Magnetic permeability of free space (and of every layer), H/m.
inline constexpr double mu0 = 4.0e-7 * pi;

// Electric permittivity of free space, F/m (the value the air term and k0^2
// are formed with; 8.8541878e-12 would move the fields in the 4th digit at
// 10 kHz only through the displacement current, which the model keeps).
inline constexpr double eps0 = 8.854e-12;

// cos 45 deg = sin 45 deg: turns wavenumbers and offsets by 45 degrees for the
// grid integration's turned frame, px = cos45 (x + y), py = cos45 (y - x).
inline constexpr double cos45 = 0.7071067811865476;

// The receiver guard: a circle of radius guard_radius (m) around the source.
// A receiver strictly inside it, sqrt(x^2 + y^2) < guard_radius, is refused:
// the filters scale with 1/r and lose the near field there.
inline constexpr double guard_radius = 0.01;
inline bool within_guard(double x, double y) noexcept { return std::hypot(x, y) < guard_radius; }

// The grid integration's frame choice.  Its direct grid is scaled to 1/|x| and
// 1/|y|; an offset below direct_min_offset (m), or offsets whose ratio exceeds
// direct_max_ratio, put the one-sided filter sums of the shorter axis outside
// the range the 116-point windows cover, so the grid sums such points in its
// frame turned by 45 degrees.  The Hankel and polar paths have no frames.
inline constexpr double direct_min_offset = 0.001;
inline constexpr double direct_max_ratio = 10.0;

// Worker threads of one survey run or one batch evaluation call at most.  Each
// holds its own working storage, and a system grants some thousands of
// threads per user: a larger count is a slip, not a machine.
inline constexpr unsigned max_threads = 4096;

}  // namespace csamt1d
