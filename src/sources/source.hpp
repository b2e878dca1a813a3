// Transmitters on the surface of the layered earth: point electric dipoles of
// any moment, azimuth and position, and straight grounded wires driven with a
// current.  Their fields at a receiver are built from the fields of the unit
// x- and y-directed dipoles at the origin, by linearity in the moment and
// horizontal invariance of the layered earth:
//   a dipole at s seen from r is the origin dipole seen from r - s;
//   a dipole at azimuth a is cos a times the x-dipole plus sin a times the y-dipole.
//
// Conventions: x, y in metres on the surface (z down, right-handed), azimuths
// in degrees measured from +x towards +y (with x north and y east, the
// geographic azimuth); E in V/m, H in A/m for the source's own moment (A m) or
// current (A).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <variant>

#include "common/angles.hpp"
#include "csamt1d/csamt1d.hpp"

namespace csamt::sources {

// A horizontal electric dipole of moment `moment` (A m) at (x, y), pointing
// along the azimuth `azimuth_deg`.
struct PointDipole {
  double x = 0.0, y = 0.0;
  double azimuth_deg = 0.0;
  double moment = 1.0;
};

// A straight grounded wire on the surface from electrode (x0, y0) to electrode
// (x1, y1), carrying `current` amperes from the first electrode to the second.
struct GroundedWire {
  double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
  double current = 1.0;
};

using Source = std::variant<PointDipole, GroundedWire>;

// Fields of the unit x- and y-directed dipoles (1 A m, at the origin) at the
// surface offset (dx, dy): the layered earth's response, whatever integration
// gives it.  It may throw (a refused offset, a numerical failure); the
// exception passes through unchanged.
using UnitDipoleFields = std::function<csamt1d::Fields(double dx, double dy)>;

// The field of one source at one receiver and what it cost.
struct SourceField {
  csamt1d::DipoleFields f{};
  std::size_t evaluations = 0;    // calls of the unit-dipole callable
  double quadrature_error = 0.0;  // predicted relative error of the wire quadrature (0 for a dipole)
  double cancellation = 1.0;      // integral of |f| over |integral of f|, E or H, the larger (1 for a dipole)
};

// Throws std::invalid_argument when the source cannot exist: non-finite
// values, zero moment or current, a wire of zero length.
void validate(const Source& s);

// Direction of the source's current, degrees from +x towards +y; its moment in
// A m (current times length for a wire).
double azimuth_deg(const Source& s);
double moment(const Source& s);

// One line naming the source for file headers and messages:
// "grounded wire (0, -1000) m to (0, 1000) m, 10 A" or
// "point dipole at (0, 0) m, azimuth 90 deg, 1 A m".
std::string describe(const Source& s);

using csamt::cos_sin_deg;

// The unit-dipole fields combined for a dipole of unit moment along the
// azimuth with cosine c and sine s: c * x-dipole + s * y-dipole.
csamt1d::DipoleFields along(const csamt1d::Fields& unit, double c, double s);

}  // namespace csamt::sources
