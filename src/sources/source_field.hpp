// The field of a transmitter at a receiver from the unit-dipole fields.
//
// Point dipole: one call of the unit-dipole callable at the offset r - s.
//
// Grounded wire: the line integral of the dipole field along the wire,
//   F(r) = I * integral_0^L [cos a F_x(r - s(t)) + sin a F_y(r - s(t))] dt,
// s(t) the point at distance t from the first electrode, a the wire's azimuth.
// The electric field of the grounded wire, end charges included, is exactly
// this integral of the dipole field.  The integrand is analytic in t except at
// the complex points t = p +- i d where the distance |r - s(t)| vanishes (p: the
// foot of the perpendicular from the receiver, d: its distance from the wire's
// line), so Gauss-Legendre on a panel converges like rho^(-2n), rho the
// Bernstein-ellipse parameter of those points mapped onto the panel.  Panels are
// bisected until rho >= panel_min_rho (a graded refinement towards the part of
// the wire nearest the receiver, about log2(L/d) levels), then each panel gets
// the fewest points for which rho^(-2n) (times a margin for the growth of the
// 1/distance^3 near field towards the singular points) is below the requested
// relative accuracy.
//
// Two refinements on top of the geometric rule:
//  - Within about ln(1/rel_tol) skin depths of the receiver the exp(i k r)
//    part of the field is not negligible and varies on the scale of the skin
//    depth along the wire: panels there are bisected down to two skin depths
//    (when the caller gives the smallest skin depth of the earth).
//  - Beside the middle of a long wire at low frequency the dipole fields along
//    it cancel (the electric field there is the small field of the end
//    charges): the integral of |f| exceeds |integral f| by the cancellation
//    factor C, and a relative error eps of the quadrature or of the dipole
//    fields becomes C eps in the result.  The rule is rerun once with the
//    tolerance divided by C, and C is reported so that the caller can carry
//    the dipole fields' own error through.
#pragma once

#include "sources/source.hpp"

namespace csamt::sources {

struct WireQuadrature {
  double rel_tol = 1e-5;       // requested relative accuracy of the wire integral; the dipole
                               // fields' own error comes on top (SourceField::cancellation)
  double panel_min_rho = 3.0;  // bisect panels whose Bernstein parameter is below this
  int min_points = 2;          // per panel
  double min_distance = 0.01;  // m: a receiver closer to a wire than this is refused
  double skin_depth = 0.0;     // m, smallest skin depth of the earth; 0: not known, no refinement
};

// Throws csamt1d::ReceiverError when the receiver lies within
// q.min_distance of a wire (or, for a dipole, where the callable refuses it).
// SourceField::quadrature_error is the predicted relative error of the wire
// integral, the cancellation factor included; SourceField::cancellation is C
// (1 for a point dipole).
SourceField source_field(const Source& src, double rx, double ry, const UnitDipoleFields& unit,
                         const WireQuadrature& q = {});

// The quadrature the wire integral uses at a receiver, for cost estimates and
// tests: panel ends (parameters along the wire, m) and points per panel.
struct WirePanel {
  double t0 = 0.0, t1 = 0.0;
  int points = 0;
  double predicted_error = 0.0;  // relative, rho^(-2n) times the margin
};
std::vector<WirePanel> wire_panels(const GroundedWire& w, double rx, double ry, const WireQuadrature& q = {});

// Distance (m) from (rx, ry) to the segment of the wire.
double distance_to_wire(const GroundedWire& w, double rx, double ry);

}  // namespace csamt::sources
