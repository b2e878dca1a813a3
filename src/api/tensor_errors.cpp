#include "api/tensor_errors.hpp"

#include <cmath>

namespace csamt1d::detail {

TensorErrors propagate_tensor_errors(const Fields& f, const FieldErrors& e) {
  // H = [[Hx_x, Hx_y], [Hy_x, Hy_y]] (rows: component, columns: dipole).
  const cplx h11 = f.x.hx, h12 = f.y.hx, h21 = f.x.hy, h22 = f.y.hy;
  const cplx det = h11 * h22 - h12 * h21;
  // |H^-1| elementwise.
  const double m11 = std::abs(h22 / det), m12 = std::abs(h12 / det);
  const double m21 = std::abs(h21 / det), m22 = std::abs(h11 / det);
  const Tensor z = impedance_tensor(f);

  // Row v of the result: (|dv| + |t1| |dHx| + |t2| |dHy|) |H^-1| for the row
  // (t1, t2) of the tensor and the field v, per dipole column.
  const auto row = [&](double dv_x, double dv_y, cplx t1, cplx t2, double& out1, double& out2) {
    const double a1 = std::abs(t1), a2 = std::abs(t2);
    const double c_x = dv_x + a1 * e.x.hx + a2 * e.x.hy;  // x-dipole column
    const double c_y = dv_y + a1 * e.y.hx + a2 * e.y.hy;  // y-dipole column
    out1 = c_x * m11 + c_y * m21;
    out2 = c_x * m12 + c_y * m22;
  };
  TensorErrors t{};
  row(e.x.ex, e.y.ex, z.zxx, z.zxy, t.zxx, t.zxy);
  row(e.x.ey, e.y.ey, z.zyx, z.zyy, t.zyx, t.zyy);
  row(e.x.hz, e.y.hz, z.a, z.b, t.a, t.b);
  return t;
}

}  // namespace csamt1d::detail
