#include "driver/tensor.hpp"

#include <ostream>

#include "driver/format.hpp"

namespace csamt {

cplx magnetic_determinant(const FieldPair& f) { return f.x.hx * f.y.hy - f.x.hy * f.y.hx; }

TensorResults impedance_tensor(const FieldPair& f) {
  const DipoleFields& x = f.x;
  const DipoleFields& y = f.y;
  const cplx det = magnetic_determinant(f);
  TensorResults zab;
  zab[0] = (x.ex * y.hy - y.ex * x.hy) / det;  // Zxx
  zab[1] = (y.ex * x.hx - x.ex * y.hx) / det;  // Zxy
  zab[2] = (x.ey * y.hy - y.ey * x.hy) / det;  // Zyx
  zab[3] = (y.ey * x.hx - x.ey * y.hx) / det;  // Zyy
  zab[4] = (x.hz * y.hy - y.hz * x.hy) / det;  // A
  zab[5] = (y.hz * x.hx - x.hz * y.hx) / det;  // B
  return zab;
}

namespace {

std::string e12(cplx v) { return fmt::edit_e(v.real(), 12, 4) + fmt::edit_e(v.imag(), 12, 4); }

void dipole_lines(std::string& s, const DipoleFields& d) {
  s += "  Ex=" + e12(d.ex) + "  Ey=" + e12(d.ey) + "\n";
  s += "  Hx=" + e12(d.hx) + "  Hy=" + e12(d.hy) + "\n";
  s += "  Hz=" + e12(d.hz) + "\n";
}

}  // namespace

std::string field_blocks(const FieldPair& f, const TensorResults& zab) {
  std::string s;
  s += "\n\n fields by a x-directed dipole\n\n";
  dipole_lines(s, f.x);
  s += "\n\n\n";
  s += " fields by a y-directed dipole\n\n";
  dipole_lines(s, f.y);
  s += "\n\n\n";
  s += " impedance tensor and tipper vector\n\n";
  s += " Zxx=" + e12(zab[0]) + " Zxy=" + e12(zab[1]) + "\n";
  s += " Zyx=" + e12(zab[2]) + " Zyy=" + e12(zab[3]) + "\n";
  s += "   A=" + e12(zab[4]) + "   B=" + e12(zab[5]) + "\n";
  return s;
}

void write_field_blocks(std::ostream& out, const FieldPair& f, const TensorResults& zab) {
  out << field_blocks(f, zab);
}

}  // namespace csamt
