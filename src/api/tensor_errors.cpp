/*
 * Flattens the fields and their bounds into two ten-entry arrays that must share one order, f.x
 * before f.y, and maps the six propagated bounds back by position.
 */
#include "api/tensor_errors.hpp"

#include <array>

#include "accurate/error_measures.hpp"

namespace csamt1d::detail {

TensorErrors propagate_tensor_errors(const Fields& f, const FieldErrors& e) {
  const csamt::accurate::Spectrum s = {f.x.ex, f.x.ey, f.x.hx, f.x.hy, f.x.hz, f.y.ex, f.y.ey, f.y.hx, f.y.hy, f.y.hz};
  const std::array<double, 10> b = {e.x.ex, e.x.ey, e.x.hx, e.x.hy, e.x.hz, e.y.ex, e.y.ey, e.y.hx, e.y.hy, e.y.hz};
  const std::array<double, 6> t = csamt::accurate::propagated_tensor_bounds(s, b);
  return {t[0], t[1], t[2], t[3], t[4], t[5]};
}

}  // namespace csamt1d::detail
