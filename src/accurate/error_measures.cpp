/*
 * Turns the fields of two dipoles into tensor elements and rates both against a reference. The
 * tensor estimate compares the results of two integration rules and, when the rules share the
 * branch part, raises it to bounds propagated from the field errors. Measuring a result passes
 * that estimate on to be divided by the same truth-based scales as the actual errors, so the two
 * can be compared directly.
 */
#include "accurate/error_measures.hpp"

#include <algorithm>
#include <cmath>

namespace csamt::accurate {

std::array<cplx, 6> tensor_of(const Spectrum& f) {
  // Each dipole supplies one equation, so Cramer's rule uses this one determinant for all three
  // solves; it vanishes when the dipoles' horizontal magnetic fields are proportional.
  const cplx det = f[x_hx] * f[y_hy] - f[x_hy] * f[y_hx];
  auto solve = [&](cplx vx, cplx vy) {
    // v = a Hx + b Hy for both dipoles.
    const cplx a = (vx * f[y_hy] - vy * f[x_hy]) / det;
    const cplx b = (vy * f[x_hx] - vx * f[y_hx]) / det;
    return std::array<cplx, 2>{a, b};
  };
  const auto ex = solve(f[x_ex], f[y_ex]);
  const auto ey = solve(f[x_ey], f[y_ey]);
  const auto hz = solve(f[x_hz], f[y_hz]);
  return {ex[0], ex[1], ey[0], ey[1], hz[0], hz[1]};
}

namespace {

double max_abs_of(const Spectrum& s, std::initializer_list<std::size_t> idx) {
  double m = 0.0;
  for (std::size_t i : idx) m = std::max(m, std::abs(s[i]));
  return m;
}

double max_diff(const Spectrum& a, const Spectrum& b, std::initializer_list<std::size_t> idx) {
  double m = 0.0;
  for (std::size_t i : idx) m = std::max(m, std::abs(a[i] - b[i]));
  return m;
}

}  // namespace

std::array<double, 6> propagated_tensor_bounds(const Spectrum& f, const std::array<double, 10>& e) {
  const cplx det = f[x_hx] * f[y_hy] - f[x_hy] * f[y_hx];
  // |H^-1| elementwise, H = [[Hx of the x-dipole, Hx of the y-dipole], [Hy ..., Hy ...]].
  const double m11 = std::abs(f[y_hy] / det), m12 = std::abs(f[y_hx] / det);
  const double m21 = std::abs(f[x_hy] / det), m22 = std::abs(f[x_hx] / det);
  const std::array<cplx, 6> z = tensor_of(f);
  // Row (t1, t2) of the tensor for the field v: (|dv| + |t1| |dHx| + |t2| |dHy|) |H^-1|, per dipole column.
  std::array<double, 6> out{};
  // k is the first of two adjacent slots: k = 2 reads z[2] and z[3] and fills out[2] and out[3].
  const auto row = [&](std::size_t vx, std::size_t vy, std::size_t k) {
    const double a1 = std::abs(z[k]), a2 = std::abs(z[k + 1]);
    // Each dipole's residual is bounded first; the first column of |H^-1| then weights the pair
    // for out[k], the second for out[k + 1].
    const double c_x = e[vx] + a1 * e[x_hx] + a2 * e[x_hy];
    const double c_y = e[vy] + a1 * e[y_hx] + a2 * e[y_hy];
    out[k] = c_x * m11 + c_y * m21;
    out[k + 1] = c_x * m12 + c_y * m22;
  };
  row(x_ex, y_ex, 0);
  row(x_ey, y_ey, 2);
  row(x_hz, y_hz, 4);
  return out;
}

std::array<double, 6> tensor_estimate(const PlaneResult& r) {
  const auto za = tensor_of(r.fields);
  const auto zb = tensor_of(r.second);
  double zmax = 0.0, abmax = 0.0;
  for (int i = 0; i < 4; ++i) zmax = std::max(zmax, std::abs(za[i]));
  for (int i = 4; i < 6; ++i) abmax = std::max(abmax, std::abs(za[i]));
  std::array<double, 6> e{};
  // The floor follows the largest element of the group, so an element near zero on which both
  // rules agree still receives it.
  for (int i = 0; i < 6; ++i)
    e[i] = estimate_safety * std::abs(za[i] - zb[i]) + 2.0 * estimate_floor * (i < 4 ? zmax : abmax);
  if (r.shared_branch_error) {
    const std::array<double, 6> p = propagated_tensor_bounds(r.fields, r.error);
    // Taking the maximum means the bounds can raise an estimate but never lower it.
    for (int i = 0; i < 6; ++i) e[i] = std::max(e[i], p[i]);
  }
  return e;
}

namespace {

Measures errors_of(const Spectrum& value, const Spectrum& truth, const std::array<double, 10>* field_est,
                   const std::array<double, 6>* tensor_est) {
  Measures m;
  for (std::size_t d = 0; d < 2; ++d) {
    const std::size_t o = 5 * d;
    // Dividing by the dipole's largest component keeps a weak one from dominating: with |Ex| = 10
    // and |Ey| = 0.1, an error of 0.01 in Ey counts as 0.001, not 0.1.
    const double se = max_abs_of(truth, {o + 0, o + 1});
    const double sh = max_abs_of(truth, {o + 2, o + 3, o + 4});
    m.e_err = std::max(m.e_err, max_diff(value, truth, {o + 0, o + 1}) / se);
    m.h_err = std::max(m.h_err, max_diff(value, truth, {o + 2, o + 3, o + 4}) / sh);
    if (field_est != nullptr) {
      // The offset within the dipole picks both the accumulator and its scale: for d = 1, entries
      // 5 and 6 go to e_est over se, and 7 to 9 to h_est over sh.
      for (std::size_t c = o; c < o + 5; ++c)
        (c - o < 2 ? m.e_est : m.h_est) = std::max(c - o < 2 ? m.e_est : m.h_est, (*field_est)[c] / (c - o < 2 ? se : sh));
    }
  }
  const auto zt = tensor_of(truth);
  const auto zv = tensor_of(value);
  // Impedance and tipper have different units, so each group is scaled by its own maximum.
  double zmax = 0.0, abmax = 0.0;
  for (int i = 0; i < 4; ++i) zmax = std::max(zmax, std::abs(zt[i]));
  for (int i = 4; i < 6; ++i) abmax = std::max(abmax, std::abs(zt[i]));
  for (int i = 0; i < 4; ++i) {
    m.z_err = std::max(m.z_err, std::abs(zv[i] - zt[i]) / zmax);
    if (tensor_est != nullptr) m.z_est = std::max(m.z_est, (*tensor_est)[i] / zmax);
  }
  for (int i = 4; i < 6; ++i) {
    m.ab_err = std::max(m.ab_err, std::abs(zv[i] - zt[i]) / abmax);
    if (tensor_est != nullptr) m.ab_est = std::max(m.ab_est, (*tensor_est)[i] / abmax);
  }
  return m;
}

}  // namespace

Measures measure(const PlaneResult& r, const Spectrum& truth) {
  const std::array<double, 6> te = tensor_estimate(r);
  return errors_of(r.fields, truth, &r.error, &te);
}

Measures measure(const Spectrum& value, const Spectrum& truth) { return errors_of(value, truth, nullptr, nullptr); }

Measures worst(const Measures& a, const Measures& b) {
  // The initialisers are positional and must follow the declaration order of Measures.
  return {std::max(a.e_err, b.e_err),   std::max(a.e_est, b.e_est),   std::max(a.h_err, b.h_err),
          std::max(a.h_est, b.h_est),   std::max(a.z_err, b.z_err),   std::max(a.z_est, b.z_est),
          std::max(a.ab_err, b.ab_err), std::max(a.ab_est, b.ab_est)};
}

}  // namespace csamt::accurate
