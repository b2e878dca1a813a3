/*
 * Solves for impedance and tipper by Cramer's rule, once the two sources' magnetic fields prove
 * far enough from parallel. The sine that decides this travels with the result, or inside the
 * exception on refusal.
 */
#include "response/source_tensor.hpp"

#include <cmath>
#include <cstdio>

namespace csamt::response {

double source_sine(const csamt1d::DipoleFields& s1, const csamt1d::DipoleFields& s2) {
  const double n1 = std::sqrt(std::norm(s1.hx) + std::norm(s1.hy));
  const double n2 = std::sqrt(std::norm(s2.hx) + std::norm(s2.hy));
  // A zero or NaN norm counts as parallel and is never divided by.
  if (!(n1 > 0.0) || !(n2 > 0.0)) return 0.0;
  const csamt1d::cplx det = s1.hx * s2.hy - s2.hx * s1.hy;
  // Dividing twice avoids the product n1 * n2, which could underflow for weak fields.
  return std::abs(det) / n1 / n2;
}

SourceTensor tensor_from_sources(const csamt1d::DipoleFields& s1, const csamt1d::DipoleFields& s2, double min_sine) {
  const double s = source_sine(s1, s2);
  // Negated so that a NaN sine is refused too.
  if (!(s >= min_sine)) {
    char buf[200];
    std::snprintf(buf, sizeof buf,
                  "the two sources' magnetic fields are parallel at the receiver (sine of their angle %.3g, at "
                  "least %.3g needed): they give no tensor there",
                  s, min_sine);
    throw SingularSourcesError(buf, s);
  }
  const csamt1d::cplx det = s1.hx * s2.hy - s2.hx * s1.hy;
  // Rows of E = Z H: (ex1, ex2) = (zxx, zxy) H, and the same for ey and hz.
  auto solve = [&](csamt1d::cplx q1, csamt1d::cplx q2, csamt1d::cplx& a, csamt1d::cplx& b) {
    // With H the identity, det is 1 and this gives a = q1, b = q2.
    a = (q1 * s2.hy - q2 * s1.hy) / det;
    b = (q2 * s1.hx - q1 * s2.hx) / det;
  };
  SourceTensor out;
  out.sine = s;
  solve(s1.ex, s2.ex, out.tensor.zxx, out.tensor.zxy);
  solve(s1.ey, s2.ey, out.tensor.zyx, out.tensor.zyy);
  solve(s1.hz, s2.hz, out.tensor.a, out.tensor.b);
  return out;
}

}  // namespace csamt::response
