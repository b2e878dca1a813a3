#include "hankel/layered_earth.hpp"

#include <array>
#include <cmath>
#include <utility>

#include "transform/real_axis.hpp"

namespace csamt::hankel {

namespace {

std::vector<csamt1d::Layer> as_layers(const std::vector<double>& sigma, const std::vector<double>& thickness) {
  std::vector<csamt1d::Layer> out;
  for (std::size_t i = 0; i < sigma.size(); ++i) out.push_back({sigma[i], 1.0, i < thickness.size() ? thickness[i] : 0.0});
  return out;
}

}  // namespace

LayeredEarth::LayeredEarth(const std::vector<double>& sigma, const std::vector<double>& thickness, double freq)
    : LayeredEarth(std::span<const csamt1d::Layer>(as_layers(sigma, thickness)), freq) {}

LayeredEarth::LayeredEarth(std::span<const csamt1d::Layer> layers, double freq)
    : cover_(transform::static_cover(layers)) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    sigma_.push_back(layers[i].sigma);
    if (i + 1 < layers.size()) thickness_.push_back(layers[i].thickness);
  }
  omega_ = 2.0 * pi * freq;
  k0sq_ = omega_ * omega_ * mu0 * eps0;
  k0_ = std::sqrt(k0sq_);
  y0_ = cplx(0.0, -omega_ * eps0);
  zeta_ = cplx(0.0, -omega_ * mu0);
  ksq_.reserve(sigma_.size());
  for (double s : sigma_) ksq_.emplace_back(0.0, omega_ * mu0 * s);
}

cplx LayeredEarth::air_u0(double k) const { return transform::air_u0(k, k0_); }

namespace {

// a / b by the textbook formula.  Within the valid ranges every divisor here
// has |b|^2 between about 1e-60 and 1e30 (wavenumbers from 1e-14 to 3e5 1/m,
// conductivities from 1e-8 to 1e6 S/m), so no scaling is needed; it saves the
// run-time library's scaled division, some quarter of the path's cost.
inline cplx quot(cplx a, cplx b) {
  const double br = b.real(), bi = b.imag();
  const double d = br * br + bi * bi;
  return cplx((a.real() * br + a.imag() * bi) / d, (a.imag() * br - a.real() * bi) / d);
}

// Principal square root of k^2 - i a (a = omega mu0 sigma > 0): Re > 0.  The
// modulus by sqrt(x^2 + y^2), safe in the same ranges, instead of hypot.
inline cplx layer_u(double k2, double a) {
  const double m = std::sqrt(k2 * k2 + a * a);
  const double re = std::sqrt(0.5 * (m + k2));
  return cplx(re, -a / (2.0 * re));
}

// exp(-2 u h), or 0 where it lies below e^-50 (negligible against 1 and kept
// out of the subnormal range).  Re u >= |Im u| for quasi-static layers, so the
// phase stays below 50 rad as well.
cplx attenuation(cplx u, double h) {
  const cplx a = -2.0 * h * u;
  if (a.real() < -50.0) return cplx(0.0, 0.0);
  return std::exp(a);
}

}  // namespace

void LayeredEarth::static_transforms(double r, cplx& i0, cplx& i1) const {
  const double r2 = r * r;
  // Image at depth z: (2 z^2 - r^2) q^(-5/2) and q^(-3/2) (times r), q = r^2 + z^2.
  const std::array<double, 2> s = transform::static_image_sum<2>(cover_, r, [r2](double z) {
    const double q = r2 + z * z;
    const double t = 1.0 / (q * q * std::sqrt(q));
    return std::array<double, 2>{(2.0 * z * z - r2) * t, q * t};
  });
  const double s1 = sigma_.front();
  const double f = 1.0 / (2.0 * pi * s1);
  // 1/(sigma_1 + y0) - 1/sigma_1 = -y0 / (sigma_1 (sigma_1 + y0)); int k^2 J0 = -1/r^3, int k J1 = 1/r^2.
  const cplx air = -y0_ / (s1 * (s1 + y0_)) / (2.0 * pi);
  i0 = f * s[0] - air / (r2 * r);
  i1 = f * s[1] * r + air / r2;
}

cplx LayeredEarth::tm_impedance(double k) const {
  const double k2 = k * k;
  const std::size_t n = sigma_.size();
  cplx u = layer_u(k2, ksq_[n - 1].imag());
  cplx x_tm = u / sigma_[n - 1];
  for (std::size_t m = n - 1; m-- > 0;) {
    u = layer_u(k2, ksq_[m].imag());
    const cplx e = attenuation(u, thickness_[m]);
    const cplx zc = u / sigma_[m];
    const cplx rho = e == cplx(0.0, 0.0) ? cplx(0.0, 0.0) : quot(zc - x_tm, zc + x_tm) * e;
    x_tm = zc * quot(1.0 - rho, 1.0 + rho);
  }
  return x_tm;
}

Kernels LayeredEarth::kernels(double k, cplx u0) const {
  const double k2 = k * k;
  const std::size_t n = sigma_.size();

  // Basement, then the layers above it.  rho_te/rho_tm of the top layer are
  // kept to form the remainders without cancellation.
  cplx u = layer_u(k2, ksq_[n - 1].imag());
  cplx x_te = u;                  // TE input "u"
  cplx x_tm = u / sigma_[n - 1];  // TM input impedance u/sigma
  cplx rho_te(0.0, 0.0), rho_tm(0.0, 0.0);
  for (std::size_t m = n - 1; m-- > 0;) {
    u = layer_u(k2, ksq_[m].imag());
    const cplx e = attenuation(u, thickness_[m]);
    const cplx zc = u / sigma_[m];
    if (e == cplx(0.0, 0.0)) {
      rho_te = rho_tm = cplx(0.0, 0.0);
    } else {
      rho_te = quot(u - x_te, u + x_te) * e;
      rho_tm = quot(zc - x_tm, zc + x_tm) * e;
    }
    x_te = u * quot(1.0 - rho_te, 1.0 + rho_te);
    x_tm = zc * quot(1.0 - rho_tm, 1.0 + rho_tm);
  }
  const cplx u1 = u;
  const double s1 = sigma_.front();

  // k - u1 = k1^2 / (k + u1); u^ = u1 F, 1 - F = 2 rho / (1 + rho).
  const cplx k_minus_u1 = quot(ksq_.front(), k + u1);
  const cplx k_minus_u0 = quot(cplx(k0sq_, 0.0), k + u0);
  const cplx k_minus_ute = k_minus_u1 + u1 * quot(2.0 * rho_te, 1.0 + rho_te);
  const cplx sz_minus_k = -(k_minus_u1 + u1 * quot(2.0 * rho_tm, 1.0 + rho_tm));  // sigma1 Z^ - k

  Kernels out;
  const cplx te_den = u0 + x_te;
  const cplx inv_te = quot(1.0, te_den);
  out.gte = zeta_ * inv_te;
  out.q1 = (k_minus_ute - k_minus_u0) * (0.5 * inv_te);
  out.hz = k * (k_minus_u0 + k_minus_ute) * (0.5 * inv_te);

  const cplx zhat = x_tm;
  const cplx d = u0 + y0_ * zhat;
  const cplx sy = s1 + y0_;
  const cplx inv_dsy = quot(1.0, d * sy);
  out.gtm = (u0 * sz_minus_k - y0_ * zhat * k_minus_u0) * inv_dsy;
  // The static kernel's images beyond the first (the first, k / sigma_1,
  // is in k / (sigma_1 + y0) above): zero where E < e^-50.
  out.gtm -= k2 * transform::static_kernel_images(cover_, k, 0.0);
  out.q2 = y0_ * (sz_minus_k + k_minus_u0) * inv_dsy;
  return out;
}

}  // namespace csamt::hankel
