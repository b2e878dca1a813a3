// Surface fields of the two dipoles at one observation point: the wavenumber
// integration as separable digital-filter sums, in the receiver's own frame or
// in the frame turned by 45 degrees.
#pragma once

#include <iosfwd>

#include "common/complex.hpp"
#include "csamt1d/csamt1d.hpp"
#include "earth/earth.hpp"

namespace csamt {

// Ex, Ey, Hx, Hy, Hz of one dipole at the observation point, air side, and the
// fields of the x-directed and of the y-directed dipole: the public types.
using DipoleFields = csamt1d::DipoleFields;
using Fields = csamt1d::Fields;

// The frame of the filter-grid sums: direct, in the receiver's x and y;
// turned, in the frame turned by 45 degrees.
enum class GridFrame { direct, turned };

// Direct when |x| >= direct_min_offset, |y| >= direct_min_offset and both
// ratios <= direct_max_ratio (tested in that order, ratios only once both
// offsets pass); turned otherwise.
GridFrame choose_frame(double x, double y);

// Fields at (x, y) over `earth` on the 116 x 116 filter grid of csamt1d, in
// the frame choose_frame picks, with the kernels of EarthSolve::legacy_grid.
// The electric fields are divided by the air term alpha0 = -i omega eps0.  The
// point must lie outside a guard: the library's circle (not within_guard), or
// csamt1d's square of the driver.
// The solver's message lines go to `*messages` (none when null).
Fields integrate(const Earth& earth, double x, double y, std::ostream* messages = nullptr);

// The same in the given frame, whatever choose_frame says.  Throws
// csamt1d::IntegrationError for a point the frame cannot take: the direct sums
// need both offsets non-zero, the turned frame needs |x| != |y|.
Fields integrate(const Earth& earth, double x, double y, GridFrame frame, std::ostream* messages = nullptr);

}  // namespace csamt
