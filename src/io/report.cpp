/*
 * Formats both dipoles' fields and the tensor results into one string, which the caller must write
 * out; each complex number passes through the same pair of fixed-width fields, so columns line up.
 */
#include "io/report.hpp"

#include "io/format.hpp"

namespace csamt {

namespace {

// Nothing separates the two 12-column fields: (1.5, -2) gives "  0.1500E+01 -0.2000E+01".
std::string e12(cplx v) { return fmt::edit_e(v.real(), 12, 4) + fmt::edit_e(v.imag(), 12, 4); }

void dipole_lines(std::string& s, const DipoleFields& d) {
  s += "  Ex=" + e12(d.ex) + "  Ey=" + e12(d.ey) + "\n";
  s += "  Hx=" + e12(d.hx) + "  Hy=" + e12(d.hy) + "\n";
  s += "  Hz=" + e12(d.hz) + "\n";
}

}  // namespace

std::string field_blocks(const Fields& f, const TensorResults& zab) {
  std::string s;
  s += "\n\n fields by a x-directed dipole\n\n";
  dipole_lines(s, f.x);
  s += "\n\n\n";
  s += " fields by a y-directed dipole\n\n";
  dipole_lines(s, f.y);
  s += "\n\n\n";
  s += " impedance tensor and tipper vector\n\n";
  // zab holds the tensor row by row in 0..3, then A and B in 4 and 5.
  s += " Zxx=" + e12(zab[0]) + " Zxy=" + e12(zab[1]) + "\n";
  s += " Zyx=" + e12(zab[2]) + " Zyy=" + e12(zab[3]) + "\n";
  s += "   A=" + e12(zab[4]) + "   B=" + e12(zab[5]) + "\n";
  return s;
}

}  // namespace csamt
