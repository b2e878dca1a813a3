/*
 * Checks, measures and names the two kinds of transmitter, and combines the unit dipoles' fields
 * into that of one oriented dipole. Each query visits the variant with one lambda per kind, so the
 * kinds need no common base. azimuth_deg and moment put both kinds in the same terms; a wire's
 * values are worked out from its electrodes at every call. source_field and wire_panels call
 * validate before they divide by a wire's length.
 */
#include "sources/source.hpp"

#include <cmath>
#include <stdexcept>

#include "common/constants.hpp"
#include "common/number_text.hpp"

namespace csamt::sources {
namespace {

// Inherits the call operators of all the lambdas given to it, so std::visit picks one by the type
// held; a new kind in Source without a lambda fails to compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

void validate(const Source& src) {
  std::visit(
      Overload{[](const PointDipole& d) {
                 if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.azimuth_deg)) {
                   throw std::invalid_argument("point dipole: position and azimuth must be finite");
                 }
                 // A negative moment passes: it reverses the dipole.
                 if (!std::isfinite(d.moment) || d.moment == 0.0) {
                   throw std::invalid_argument("point dipole: the moment must be finite and not 0 A m");
                 }
               },
               [](const GroundedWire& w) {
                 if (!std::isfinite(w.x0) || !std::isfinite(w.y0) || !std::isfinite(w.x1) || !std::isfinite(w.y1)) {
                   throw std::invalid_argument("grounded wire: the electrode positions must be finite");
                 }
                 const double len = std::hypot(w.x1 - w.x0, w.y1 - w.y0);
                 // Finite electrodes can still be too far apart for a double, giving an infinite
                 // length; a zero length would make the unit vector along the wire 0/0.
                 if (!std::isfinite(len) || !(len > 0.0)) {
                   throw std::invalid_argument("grounded wire from (" + number_text(w.x0) + ", " + number_text(w.y0) +
                                               ") to (" + number_text(w.x1) + ", " + number_text(w.y1) +
                                               ") m: the electrodes must be apart");
                 }
                 if (!std::isfinite(w.current) || w.current == 0.0) {
                   throw std::invalid_argument("grounded wire: the current must be finite and not 0 A");
                 }
               }},
      src);
}

double azimuth_deg(const Source& src) {
  return std::visit(Overload{[](const PointDipole& d) { return d.azimuth_deg; },
                             [](const GroundedWire& w) {
                               // A wire from (0, -1000) to (0, 1000) gives atan2(2000, 0), 90
                               // degrees; wires stay within -180 to 180, while a dipole's azimuth
                               // is returned as given.
                               return std::atan2(w.y1 - w.y0, w.x1 - w.x0) * (180.0 / pi);
                             }},
                    src);
}

double moment(const Source& src) {
  return std::visit(Overload{[](const PointDipole& d) { return d.moment; },
                             [](const GroundedWire& w) { return w.current * std::hypot(w.x1 - w.x0, w.y1 - w.y0); }},
                    src);
}

std::string describe(const Source& src) {
  return std::visit(Overload{[](const PointDipole& d) {
                               return "point dipole at (" + number_text(d.x) + ", " + number_text(d.y) +
                                      ") m, azimuth " + number_text(d.azimuth_deg) + " deg, " + number_text(d.moment) +
                                      " A m";
                             },
                             [](const GroundedWire& w) {
                               return "grounded wire (" + number_text(w.x0) + ", " + number_text(w.y0) + ") m to (" +
                                      number_text(w.x1) + ", " + number_text(w.y1) + ") m, " + number_text(w.current) +
                                      " A";
                             }},
                    src);
}

csamt1d::DipoleFields along(const csamt1d::Fields& u, double c, double s) {
  // The components stay along the fixed x and y axes; only the source is turned.
  return {c * u.x.ex + s * u.y.ex, c * u.x.ey + s * u.y.ey, c * u.x.hx + s * u.y.hx, c * u.x.hy + s * u.y.hy,
          c * u.x.hz + s * u.y.hz};
}

}  // namespace csamt::sources
