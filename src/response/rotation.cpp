/*
 * Rotates the impedance with two matrix products and the tipper with one, all from a single cosine
 * and sine pair.
 */
#include "response/rotation.hpp"

#include "common/angles.hpp"

namespace csamt::response {

csamt1d::Tensor rotate(const csamt1d::Tensor& t, double theta_deg) {
  double c = 0.0, s = 0.0;
  cos_sin_deg(theta_deg, c, s);
  // Z R^T first, then R (Z R^T).
  const csamt1d::cplx m11 = t.zxx * c + t.zxy * s, m12 = -t.zxx * s + t.zxy * c;
  const csamt1d::cplx m21 = t.zyx * c + t.zyy * s, m22 = -t.zyx * s + t.zyy * c;
  csamt1d::Tensor r;
  // At 90 degrees c = 0 and s = 1, so the new zxx is the old zyy.
  r.zxx = c * m11 + s * m21;
  r.zxy = c * m12 + s * m22;
  r.zyx = -s * m11 + c * m21;
  r.zyy = -s * m12 + c * m22;
  r.a = t.a * c + t.b * s;
  r.b = -t.a * s + t.b * c;
  return r;
}

}  // namespace csamt::response
