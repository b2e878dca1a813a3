// The separable filter sums of the two wavenumber integrations, written over a
// kernel sampler so that the same loops serve the layered earth and analytic
// test kernels.
//
// A field at (x, y) is 1/(4 pi^2) times the plane integral of its kernel
// F(kx, ky) exp(i (kx x + ky y)).  Each one-sided cosine or sine transform is a
// filter sum over a logarithmic grid of ten samples per decade scaled to the
// offset, entries 50 to 165 of the tables (k r from 10^-8.1 to 10^3.4), and the
// double integral is the product of two such sums, one per axis.
//
// The results are the scaled transforms of the ten kernels, still to be divided
// by alpha0 for the electric components.
#pragma once

#include <array>
#include <cmath>

#include "common/complex.hpp"
#include "common/constants.hpp"
#include "earth/earth.hpp"
#include "synthesis/fields.hpp"
#include "synthesis/filters.hpp"
#include "synthesis/kernels.hpp"

namespace csamt::grid {

inline constexpr int first = 50;    // first table entry summed
inline constexpr int last = 165;    // last table entry summed
inline constexpr int centre = 131;  // entry at k r = 1
inline constexpr int points = last - first + 1;
inline constexpr double decn = 1.0 / 10.0;  // grid step in decades

// Wavenumbers of the grid for the offset whose reciprocal is `rea`: 10^((i - 131) decn) / r.
inline std::array<double, points> abscissae(double rea) {
  std::array<double, points> k{};
  for (int i = first; i <= last; ++i) {
    const double t = static_cast<double>(i - centre) * decn;
    k[static_cast<std::size_t>(i - first)] = std::pow(10.0, t) * rea;
  }
  return k;
}

// (0, s) with s the sign of v (v non-zero).
inline cplx sign_factor(double v) { return cplx(v > 0.0 ? 1.0 : -1.0, 0.0) * cplx(0.0, 1.0); }

// Direct integration at (x, y), both offsets non-zero.  Every kernel has a
// single parity in kx and in ky, so only kx, ky > 0 are sampled.
// `sample(pair)` returns the ten kernels at a wavenumber pair.  Sums run in
// grid order, i (kx) outer and j (ky) inner.
template <class Sampler>
Fields direct_sums(double x, double y, Sampler&& sample) {
  Fields out;
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  const double reax = 1.0 / ax;
  const double reay = 1.0 / ay;
  const std::array<double, points> kxs = abscissae(reax);
  const std::array<double, points> kys = abscissae(reay);

  cplx x_ex{}, x_ey{}, x_hx{}, x_hy{}, x_hz{};
  cplx y_ex{}, y_ey{}, y_hx{}, y_hy{}, y_hz{};

  for (int i = first; i <= last; ++i) {
    const double kx = kxs[static_cast<std::size_t>(i - first)];
    const double cos_i = cosine_weight(i);
    const double sin_i = sine_weight(i);
    for (int j = first; j <= last; ++j) {
      const double ky = kys[static_cast<std::size_t>(j - first)];

      const double hpp = sin_i * sine_weight(j);
      const double hnn = cos_i * cosine_weight(j);
      const double hpn = sin_i * cosine_weight(j);
      const double hnp = cos_i * sine_weight(j);
      const double akxy = std::sqrt(kx * ky);

      const Kernels k = sample(wavenumber_pair(kx, ky));

      x_ex += (k.x_kex * akxy) * hnn;
      x_ey += (k.x_key * akxy) * hpp;
      x_hx += (k.x_khx * akxy) * hpp;
      x_hy += (k.x_khy * akxy) * hnn;
      x_hz += (k.x_khz * akxy) * hnp;
      y_ex += (k.y_kex * akxy) * hpp;
      y_ey += (k.y_key * akxy) * hnn;
      y_hx += (k.y_khx * akxy) * hnn;
      y_hy += (k.y_khy * akxy) * hpp;
      y_hz += (k.y_khz * akxy) * hpn;
    }
  }

  // 1/(2 pi sqrt(|x||y|)) combines the sqrt(2/pi) of each axis' filter rule
  // with the 1/pi^2 of the quarter plane; an odd part brings i sign(x) sin(kx|x|)
  // in place of cos(kx x), and likewise in y.
  const double c = 1.0 / ((pi * 2.0) * std::sqrt(ax * ay));
  const cplx six = sign_factor(x);
  const cplx siy = sign_factor(y);
  const cplx sixy = six * siy;

  out.x.ex = c * x_ex;
  out.x.ey = (sixy * c) * x_ey;
  out.x.hx = (sixy * c) * x_hx;
  out.x.hy = c * x_hy;
  out.x.hz = (siy * c) * x_hz;
  out.y.ex = (sixy * c) * y_ex;
  out.y.ey = c * y_ey;
  out.y.hx = c * y_hx;
  out.y.hy = (sixy * c) * y_hy;
  out.y.hz = (six * c) * y_hz;
  return out;
}

// The kernels at the four sign combinations of one turned-frame grid point.
struct QuadSamples {
  Kernels nn, np, pn, pp;  // at (-pkx, -pky), (-pkx, +pky), (+pkx, -pky), (+pkx, +pky)
};

// Samples the four sign combinations with four calls of a point sampler
// `sample(pkx, pky)` returning Kernels, in the order (-,-), (-,+), (+,-), (+,+).
template <class PointSampler>
struct FourSamples {
  PointSampler sample;
  QuadSamples operator()(double pkx, double pky) const {
    QuadSamples q;
    q.nn = sample(-pkx, -pky);
    q.np = sample(-pkx, pky);
    q.pn = sample(pkx, -pky);
    q.pp = sample(pkx, pky);
    return q;
  }
};

// Kernels at (-kx, -ky) from those at (kx, ky): the even-even and odd-odd
// kernels are unchanged, the two Hz kernels (even-odd, odd-even) change sign.
inline Kernels opposite_pair(const Kernels& k) {
  Kernels out = k;
  out.x_khz = -k.x_khz;
  out.y_khz = -k.y_khz;
  return out;
}

// Samples (+,-) and (+,+) and forms (-,+) and (-,-) by the joint parity:
// negating both turned wavenumbers negates both kx and ky exactly.  Valid when
// the sampler is exact under (kx, ky) -> (-kx, -ky).
template <class PointSampler>
struct ParitySamples {
  PointSampler sample;
  QuadSamples operator()(double pkx, double pky) const {
    QuadSamples q;
    q.pn = sample(pkx, -pky);
    q.pp = sample(pkx, pky);
    q.nn = opposite_pair(q.pp);
    q.np = opposite_pair(q.pn);
    return q;
  }
};

// The four weighted parity parts of one kernel, added to their accumulators.
struct ParityAcc {
  cplx nn{}, np{}, pn{}, pp{};
  void add(cplx k_pp, cplx k_np, cplx k_pn, cplx k_nn, double hnn, double hnp, double hpn, double hpp,
           double akxy) {
    nn += (hnn * (k_pp + k_np + k_pn + k_nn)) * akxy;
    np += (hnp * (k_pp + k_np - k_pn - k_nn)) * akxy;
    pn += (hpn * (k_pp - k_np + k_pn - k_nn)) * akxy;
    pp += (hpp * (k_pp - k_np - k_pn + k_nn)) * akxy;
  }
  cplx combine(cplx six, cplx siy, cplx sixy) const { return nn + siy * np + six * pn + sixy * pp; }
};

// The ten kernels in the order of the outputs: Ex, Ey, Hx, Hy, Hz of the
// x-directed dipole, then of the y-directed dipole.
inline constexpr std::array<cplx Kernels::*, 10> kernel_stems = {
    &Kernels::x_kex, &Kernels::x_key, &Kernels::x_khx, &Kernels::x_khy, &Kernels::x_khz,
    &Kernels::y_kex, &Kernels::y_key, &Kernels::y_khx, &Kernels::y_khy, &Kernels::y_khz};

// Turned-frame integration at (x, y) with |x| != |y|: the plane integral is
// taken over wavenumbers of the frame turned by 45 degrees, px = (x + y)/sqrt 2,
// py = (y - x)/sqrt 2, where the kernels have no parity; the four sign
// combinations give the four parity parts explicitly.  `quad(pkx, pky)`
// returns the kernels at the four sign combinations of (pkx, pky).
template <class QuadSampler>
Fields turned_sums(double x, double y, QuadSampler&& quad) {
  Fields out;
  const double px = cos45 * (x + y);
  const double py = cos45 * (y - x);
  const double apx = std::fabs(px);
  const double apy = std::fabs(py);
  const double reax = 1.0 / apx;
  const double reay = 1.0 / apy;
  const std::array<double, points> pkxs = abscissae(reax);
  const std::array<double, points> pkys = abscissae(reay);

  // Accumulators in the order of kernel_stems.
  std::array<ParityAcc, 10> acc{};

  for (int i = first; i <= last; ++i) {
    const double pkx = pkxs[static_cast<std::size_t>(i - first)];
    const double cos_i = cosine_weight(i);
    const double sin_i = sine_weight(i);
    for (int j = first; j <= last; ++j) {
      const double pky = pkys[static_cast<std::size_t>(j - first)];
      const double hpp = sin_i * sine_weight(j);
      const double hnn = cos_i * cosine_weight(j);
      const double hpn = sin_i * cosine_weight(j);
      const double hnp = cos_i * sine_weight(j);
      const double akxy = std::sqrt(pky * pkx);

      const QuadSamples q = quad(pkx, pky);

      for (std::size_t s = 0; s < kernel_stems.size(); ++s) {
        const auto m = kernel_stems[s];
        acc[s].add(q.pp.*m, q.np.*m, q.pn.*m, q.nn.*m, hnn, hnp, hpn, hpp, akxy);
      }
    }
  }

  // exp(i pkx px) = cos(pkx|px|) + i sign(px) sin(pkx|px|), and likewise in py.
  // Each sign combination sum is four times the parity part, hence 8 pi.
  const cplx six = sign_factor(px);
  const cplx siy = sign_factor(py);
  const cplx sixy = six * siy;
  const double c = 1.0 / ((pi * 8.0) * std::sqrt(apx * apy));

  cplx* const outputs[10] = {&out.x.ex, &out.x.ey, &out.x.hx, &out.x.hy, &out.x.hz,
                              &out.y.ex, &out.y.ey, &out.y.hx, &out.y.hy, &out.y.hz};
  for (std::size_t s = 0; s < acc.size(); ++s) *outputs[s] = c * acc[s].combine(six, siy, sixy);
  return out;
}

// The layered earth at a pair of the direct grid, solved as
// EarthSolve::legacy_grid: the grid's numbers are kept to the bit.
struct EarthSampler {
  const Earth& earth;
  std::ostream* messages;
  Kernels operator()(const WavenumberPair& k) const {
    return spectral_kernels(earth, k, messages, EarthSolve::legacy_grid);
  }
};

// The layered earth at a turned-frame pair, solved as above.
struct TurnedFrameSampler {
  const Earth& earth;
  std::ostream* messages;
  Kernels operator()(double pkx, double pky) const {
    return turned_frame_kernels(earth, pkx, pky, messages, EarthSolve::legacy_grid);
  }
};

}  // namespace csamt::grid
