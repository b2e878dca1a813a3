#include "accurate/error_measures.hpp"

#include <algorithm>
#include <cmath>

namespace csamt::accurate {

std::array<cplx, 6> tensor_of(const Spectrum& f) {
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

std::array<double, 6> tensor_estimate(const PlaneResult& r) {
  const auto za = tensor_of(r.fields);
  const auto zb = tensor_of(r.second);
  double zmax = 0.0, abmax = 0.0;
  for (int i = 0; i < 4; ++i) zmax = std::max(zmax, std::abs(za[i]));
  for (int i = 4; i < 6; ++i) abmax = std::max(abmax, std::abs(za[i]));
  std::array<double, 6> e{};
  for (int i = 0; i < 6; ++i)
    e[i] = estimate_safety * std::abs(za[i] - zb[i]) + 2.0 * estimate_floor * (i < 4 ? zmax : abmax);
  return e;
}

namespace {

Measures errors_of(const Spectrum& value, const Spectrum& truth, const std::array<double, 10>* field_est,
                   const std::array<double, 6>* tensor_est) {
  Measures m;
  for (std::size_t d = 0; d < 2; ++d) {
    const std::size_t o = 5 * d;
    const double se = max_abs_of(truth, {o + 0, o + 1});
    const double sh = max_abs_of(truth, {o + 2, o + 3, o + 4});
    m.e_err = std::max(m.e_err, max_diff(value, truth, {o + 0, o + 1}) / se);
    m.h_err = std::max(m.h_err, max_diff(value, truth, {o + 2, o + 3, o + 4}) / sh);
    if (field_est != nullptr) {
      for (std::size_t c = o; c < o + 5; ++c)
        (c - o < 2 ? m.e_est : m.h_est) = std::max(c - o < 2 ? m.e_est : m.h_est, (*field_est)[c] / (c - o < 2 ? se : sh));
    }
  }
  const auto zt = tensor_of(truth);
  const auto zv = tensor_of(value);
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
  return {std::max(a.e_err, b.e_err),   std::max(a.e_est, b.e_est),   std::max(a.h_err, b.h_err),
          std::max(a.h_est, b.h_est),   std::max(a.z_err, b.z_err),   std::max(a.z_est, b.z_est),
          std::max(a.ab_err, b.ab_err), std::max(a.ab_est, b.ab_est)};
}

}  // namespace csamt::accurate
