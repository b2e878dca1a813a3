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

// Bounds of Zxx, Zxy, Zyx, Zyy, A, B (absolute) from the fields f and
// absolute bounds e of each field.  With the dipoles as columns, E = [Ex; Ey]
// and H = [Hx; Hy] are 2 x 2 and Z = E H^-1, [A B] = Hz H^-1; to first order
// in the field errors dZ = (dE - Z dH) H^-1 and d[A B] = (dHz - [A B] dH) H^-1,
// so elementwise |dZ| <= (|dE| + |Z| |dH|) |H^-1| for any errors within the
// bounds, whatever their phases.  Conservative: it takes no credit for E and
// H erring together, which the tensor often does.
std::array<double, 6> propagated_tensor_bounds(const Spectrum& f, const std::array<double, 10>& e);

// Estimated errors of Zxx, Zxy, Zyx, Zyy, A, B formed from r.fields: the
// safety factor times the difference of the tensors of the two rules, plus
// twice the fields' floor relative to the largest |Z| (and max(|A|, |B|)).
// Beyond k0 rho = 1 (r.shared_branch_error: 3 kHz beyond 16 km, 10 kHz
// beyond 5 km) the two rules share the polar window's part and with it the
// branch point's error, so the difference of their tensors missed Z's error
// by up to 12 times on the isotropic references (tools/accuracy_table); there
// the field estimates are carried to the tensor as bounds
// (propagated_tensor_bounds) and the larger of the two is taken.  Below,
// where E and H err together and Z is right to 1e-7 while the fields err by
// 1e-4, the bounds would overstate Z's error a thousandfold, so they are not
// used.
std::array<double, 6> tensor_estimate(const PlaneResult& r);

// Errors of r.fields against `truth` and the estimates r.error and
// tensor_estimate(r), all scaled by the truth as above.
Measures measure(const PlaneResult& r, const Spectrum& truth);

// The errors of any fields against the truth (estimates left zero).
Measures measure(const Spectrum& value, const Spectrum& truth);

// Componentwise maximum.
Measures worst(const Measures& a, const Measures& b);

}  // namespace csamt::accurate
