// The plane wavenumber integral of the ten surface-dipole kernels by two
// independent separable filter rules, with the static half-space part of the
// electric kernels taken in closed form.
//
//   field(x, y) = (1/4 pi^2) int int F(kx, ky) exp(i (kx x + ky y)) dkx dky
//
// Frames.  In the direct frame the kernels' parities in kx and ky reduce the
// plane to the quarter kx, ky > 0 and each field to a product of one-sided
// cosine or sine transforms, one per axis, on grids scaled to 1/|x| and 1/|y|:
// one kernel evaluation per grid point.  The filters lose accuracy as |x|/|y|
// departs from 1 (one axis' transform then has to resolve a function that
// decays over a few samples), and cannot take a receiver on an axis.  Such
// receivers are integrated in a frame turned so that the receiver lies on its
// diagonal (|px| = |py| = rho/sqrt 2, the filters' best case at every azimuth);
// there the kernels keep only their joint parity F(-k) = +-F(k), and two
// evaluations per grid point give the four sign combinations.
//
// Source sheet.  The magnetic kernels are those just above the dipole's current
// sheet, whose jump in tangential H is a constant spectrum (Hy of the x-dipole
// carries -1, Hx of the y-dipole +1): a delta at the source, nothing at any
// receiver.  It is removed before the sums, which would otherwise have to
// cancel it to the filters' accuracy.
//
// Static part.  The electric kernels (divided by alpha0) grow like kr without
// bound; their growth is the static kernel of a half-space with the top
// layer's conductivities.  It is subtracted at every sample and its closed
// form is added to the sums, so the filters see kernels that stay bounded.
//
// Error estimate.  Rule B's abscissae lie midway between rule A's, so the two
// sums sample disjoint wavenumbers; their difference per field, with a safety
// factor and a floor at the filters' design accuracy, is the estimate of the
// integration error of A, the value returned.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "accurate/branch_window.hpp"
#include "accurate/fourier_filters.hpp"
#include "accurate/spectrum.hpp"
#include "accurate/static_halfspace.hpp"

namespace csamt::accurate {

inline constexpr double pi_value = 3.141592653589793;

// Receivers whose offsets differ by more than this factor are integrated in
// the turned frame (the direct and the diagonal frame are equally accurate
// near 1 + sqrt 2, the ratio at 22.5 degrees).
inline constexpr double max_direct_ratio = 2.414213562373095;

enum class Frame { direct, diagonal };

// The error estimate is estimate_safety times the rules' difference plus
// estimate_floor times the largest field of its kind (E or H) of the dipole.
inline constexpr double estimate_safety = 4.0;
inline constexpr double estimate_floor = 1e-6;

// Where the branch point goes to the polar window (see branch_window.hpp),
// chosen by the accuracy measured against the Hankel-transform reference
// (tools/accuracy_table), in terms of k0 rho and of the receiver's distance in
// skin depths of the top layer, k1 rho = rho sqrt(omega mu0 sigma_x):
//   - k0 rho > 1: always (errors 3-10 times smaller at 10 kHz and 8-20 km);
//   - 1e-4 < k0 rho <= 1e-2 and k1 rho < 1 (near zone, a few tens of metres
//     at 1-10 kHz): the window lies where the filters act as a plain
//     logarithmic sum, and it takes the error from 3e-6 to 1e-7;
//   - otherwise the branch point is left to the filters: below k0 rho = 1e-4
//     its share is under their own error; from 1e-2 to 1 the window's
//     transition would fall where the filter weights oscillate; in the far
//     zone at small k0 rho it changes nothing (or loses) and costs a quarter
//     more kernel evaluations.
inline bool use_branch_window(double k0_rho, double k1_rho) {
  return k0_rho > 1.0 || (k0_rho > 1e-4 && k0_rho <= 1e-2 && k1_rho < 1.0);
}

struct PlaneResult {
  Spectrum fields{};                // rule A
  Spectrum second{};                // rule B
  std::array<double, 10> error{};   // estimated error of each field (see estimate_safety)
  Frame frame = Frame::direct;
  long evaluations = 0;             // kernel evaluations spent
  bool shared_branch_error = false; // k0 rho > 1: the rules share the branch point's error (tensor_estimate)
};

// The frame the integration takes at (x, y).
inline Frame choose_frame(double x, double y) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (ax == 0.0 || ay == 0.0) return Frame::diagonal;
  const double ratio = ax > ay ? ax / ay : ay / ax;
  return ratio <= max_direct_ratio ? Frame::direct : Frame::diagonal;
}

namespace detail {

// The sampler's kernels with the electric ones divided by alpha0 and the
// static half-space kernel removed.
template <class Sampler>
struct Prepared {
  Sampler& sample;
  cplx inv_alpha0;
  StaticHalfSpace top;
  Spectrum operator()(double kx, double ky) const {
    Spectrum s = sample(kx, ky);
    const std::array<double, 4> st = top.kernels(kx, ky);
    for (std::size_t e = 0; e < electric_components.size(); ++e) {
      const std::size_t c = electric_components[e];
      s[c] = s[c] * inv_alpha0 - st[e];
    }
    s[x_hy] += 1.0;
    s[y_hx] -= 1.0;
    return s;
  }
};

// The outer part (1 - w) F of the prepared kernel: zero, without an evaluation,
// where the window is 1.
template <class P>
struct Outer {
  const P& prepared;
  BranchWindow window;
  bool active;
  Spectrum operator()(double kx, double ky) const {
    if (!active) return prepared(kx, ky);
    const double kr = std::hypot(kx, ky);
    if (!window.inside(kr)) return prepared(kx, ky);
    const double w = window(kr);
    if (w == 1.0) return Spectrum{};
    Spectrum s = prepared(kx, ky);
    for (cplx& v : s) v *= 1.0 - w;
    return s;
  }
};

template <class P>
Spectrum direct_sum(const P& prepared, const FilterRule& rule, double x, double y, long& evaluations) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  std::array<double, filter_points> kys{};
  for (std::size_t j = 0; j < filter_points; ++j) kys[j] = abscissa(rule, j) / ay;
  Spectrum acc{};
  for (std::size_t i = 0; i < filter_points; ++i) {
    const double kx = abscissa(rule, i) / ax;
    const double wx[2] = {(*rule.cos_w)[i], (*rule.sin_w)[i]};
    for (std::size_t j = 0; j < filter_points; ++j) {
      const double wy[2] = {(*rule.cos_w)[j], (*rule.sin_w)[j]};
      const Spectrum s = prepared(kx, kys[j]);
      for (std::size_t c = 0; c < 10; ++c) acc[c] += (wx[odd_in_kx[c]] * wy[odd_in_ky[c]]) * s[c];
    }
  }
  evaluations += static_cast<long>(filter_points * filter_points);
  // Odd in kx: exp(i kx x) contributes i sign(x) sin(kx |x|); likewise in y.
  const double scale = 1.0 / (pi_value * pi_value * ax * ay);
  const cplx ix(0.0, x > 0.0 ? 1.0 : -1.0);
  const cplx iy(0.0, y > 0.0 ? 1.0 : -1.0);
  for (std::size_t c = 0; c < 10; ++c) {
    cplx f = scale * acc[c];
    if (odd_in_kx[c]) f *= ix;
    if (odd_in_ky[c]) f *= iy;
    acc[c] = f;
  }
  return acc;
}

// Frame turned by alpha = azimuth - 45 degrees: k = R(alpha) p, the receiver at
// (p, p) with p = rho / sqrt 2.
template <class P>
Spectrum diagonal_sum(const P& prepared, const FilterRule& rule, double x, double y, long& evaluations) {
  const double rho = std::hypot(x, y);
  const double alpha = std::atan2(y, x) - 0.25 * pi_value;
  const double ca = std::cos(alpha);
  const double sa = std::sin(alpha);
  const double p = rho * 0.7071067811865476;
  std::array<double, filter_points> ks{};
  for (std::size_t j = 0; j < filter_points; ++j) ks[j] = abscissa(rule, j) / p;
  Spectrum acc{};
  for (std::size_t i = 0; i < filter_points; ++i) {
    const double pkx = ks[i];
    const double wci = (*rule.cos_w)[i];
    const double wsi = (*rule.sin_w)[i];
    for (std::size_t j = 0; j < filter_points; ++j) {
      const double pky = ks[j];
      const double wcj = (*rule.cos_w)[j];
      const double wsj = (*rule.sin_w)[j];
      const Spectrum gpp = prepared(ca * pkx - sa * pky, sa * pkx + ca * pky);
      const Spectrum gpm = prepared(ca * pkx + sa * pky, sa * pkx - ca * pky);
      for (std::size_t c = 0; c < 10; ++c) {
        const cplx sum = gpp[c] + gpm[c];
        const cplx dif = gpp[c] - gpm[c];
        if (odd_in_kx[c] == odd_in_ky[c]) {
          // Even under k -> -k: 2 (cos cos (G++ + G+-) - sin sin (G++ - G+-)).
          acc[c] += (wci * wcj) * sum - (wsi * wsj) * dif;
        } else {
          // Odd under k -> -k: 2 i (cos sin (G++ - G+-) + sin cos (G++ + G+-)).
          acc[c] += (wci * wsj) * dif + (wsi * wcj) * sum;
        }
      }
    }
  }
  evaluations += static_cast<long>(2 * filter_points * filter_points);
  const double scale = 2.0 / (4.0 * pi_value * pi_value * p * p);
  for (std::size_t c = 0; c < 10; ++c) {
    acc[c] *= scale;
    if (odd_in_kx[c] != odd_in_ky[c]) acc[c] *= cplx(0.0, 1.0);
  }
  return acc;
}

}  // namespace detail

// Fields at (x, y) != (0, 0) from a kernel sampler `sample(kx, ky) -> Spectrum`
// (called with any real pair, kr > 0) and the earth facts at its frequency, in
// the given frame (the direct frame needs both offsets non-zero).
template <class Sampler>
PlaneResult integrate_plane(Sampler&& sample, const EarthFacts& earth, double x, double y, Frame frame) {
  const detail::Prepared<std::remove_reference_t<Sampler>> prepared{
      sample, cplx(1.0, 0.0) / earth.alpha0, StaticHalfSpace{earth.sigma_x, earth.sigma_y, earth.sigma_z, earth.top_thickness}};
  PlaneResult r;
  r.frame = frame;
  const BranchWindow window{earth.k0};
  const double rho = std::hypot(x, y);
  constexpr double mu0 = 4e-7 * pi_value;
  const double k1 = std::sqrt(2.0 * pi_value * earth.freq * mu0 * earth.sigma_x);
  const bool branch = use_branch_window(window.k0 * rho, k1 * rho);
  r.shared_branch_error = window.k0 * rho > 1.0;
  const detail::Outer<decltype(prepared)> outer{prepared, window, branch};
  if (r.frame == Frame::direct) {
    r.fields = detail::direct_sum(outer, rule_a(), x, y, r.evaluations);
    r.second = detail::direct_sum(outer, rule_b(), x, y, r.evaluations);
  } else {
    r.fields = detail::diagonal_sum(outer, rule_a(), x, y, r.evaluations);
    r.second = detail::diagonal_sum(outer, rule_b(), x, y, r.evaluations);
  }
  Spectrum inner_error{};
  if (branch) {
    const Spectrum inner = branch_inner(prepared, window, x, y, r.evaluations);
    const Spectrum coarse = branch_inner(prepared, window, x, y, r.evaluations, 0.7);
    for (std::size_t c = 0; c < 10; ++c) {
      r.fields[c] += inner[c];
      r.second[c] += inner[c];
      inner_error[c] = coarse[c] - inner[c];
    }
  }
  const std::array<double, 4> st = prepared.top.fields(x, y);
  for (std::size_t e = 0; e < electric_components.size(); ++e) {
    r.fields[electric_components[e]] += st[e];
    r.second[electric_components[e]] += st[e];
  }
  // The estimate: the two rules' difference (and the polar part's difference
  // from its coarser rule) with a safety factor, since the rules' errors are
  // partly alike, and a floor at the filters' design accuracy relative to the
  // largest electric or magnetic field of the same dipole.
  for (std::size_t d = 0; d < 2; ++d) {
    double e_scale = 0.0, h_scale = 0.0;
    for (std::size_t c = 5 * d; c < 5 * d + 5; ++c) {
      (c - 5 * d < 2 ? e_scale : h_scale) = std::max(c - 5 * d < 2 ? e_scale : h_scale, std::abs(r.fields[c]));
    }
    for (std::size_t c = 5 * d; c < 5 * d + 5; ++c) {
      const double scale = c - 5 * d < 2 ? e_scale : h_scale;
      r.error[c] = estimate_safety * (std::abs(r.fields[c] - r.second[c]) + std::abs(inner_error[c])) +
                   estimate_floor * scale;
    }
  }
  return r;
}

// The same in the frame choose_frame picks.
template <class Sampler>
PlaneResult integrate_plane(Sampler&& sample, const EarthFacts& earth, double x, double y) {
  return integrate_plane(sample, earth, x, y, choose_frame(x, y));
}

}  // namespace csamt::accurate
