// Scaled errors of a set of dipole fields and of the impedance tensor and
// tipper formed from them, as the accuracy targets state them: a field's error
// over the largest |E| (or |H|) of its dipole, Z over the largest |Z|, A and B
// over max(|A|, |B|).
#pragma once

#include <array>

#include "accurate/plane_integral.hpp"
#include "accurate/spectrum.hpp"

namespace csamt::accurate {

// Zxx, Zxy, Zyx, Zyy, A, B from the fields of both dipoles: the exact solution
// of Ex = Zxx Hx + Zxy Hy, Ey = Zyx Hx + Zyy Hy, Hz = A Hx + B Hy for both.
// The horizontal magnetic fields of the two dipoles must be independent.
std::array<cplx, 6> tensor_of(const Spectrum& f);

struct Measures {
  double e_err = 0.0, e_est = 0.0;    // electric fields
  double h_err = 0.0, h_est = 0.0;    // magnetic fields
  double z_err = 0.0, z_est = 0.0;    // impedance tensor
  double ab_err = 0.0, ab_est = 0.0;  // tipper
};

// Estimated errors of Zxx, Zxy, Zyx, Zyy, A, B formed from r.fields: the
// safety factor times the difference of the tensors of the two rules, plus
// twice the fields' floor relative to the largest |Z| (and max(|A|, |B|)).
std::array<double, 6> tensor_estimate(const PlaneResult& r);

// Errors of r.fields against `truth` and the estimates r.error and
// tensor_estimate(r), all scaled by the truth as above.
Measures measure(const PlaneResult& r, const Spectrum& truth);

// The errors of any fields against the truth (estimates left zero).
Measures measure(const Spectrum& value, const Spectrum& truth);

// Componentwise maximum.
Measures worst(const Measures& a, const Measures& b);

}  // namespace csamt::accurate
