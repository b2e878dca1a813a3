#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>

#include "common/constants.hpp"
#include "common/number_text.hpp"
#include "earth/surface_coefficients.hpp"
#include "hankel/layered_earth.hpp"
#include "transform/bessel.hpp"
#include "transform/branch_split.hpp"
#include "transform/error_measures.hpp"
#include "transform/grid_filter.hpp"
#include "transform/static_part.hpp"
#include "transform/real_axis.hpp"
#include "transform/order_filters.hpp"
#include "polar/polar.hpp"
#include "synthesis/kernels.hpp"

namespace csamt::polar {

namespace {

constexpr int kernel_count = 10;

// The ten kernels in the order x_kex, x_key, x_khx, x_khy, x_khz, y_kex, ...,
// with their harmonic family: which of cos/sin and which parity of n.
enum class Family { cos_even, sin_even, sin_odd, cos_odd };
constexpr std::array<Family, kernel_count> family{
    Family::cos_even, Family::sin_even, Family::sin_even, Family::cos_even, Family::sin_odd,
    Family::sin_even, Family::cos_even, Family::cos_even, Family::sin_even, Family::cos_odd};

bool is_cos(Family f) { return f == Family::cos_even || f == Family::cos_odd; }
int first_order(Family f) { return (f == Family::sin_odd || f == Family::cos_odd) ? 1 : (f == Family::sin_even ? 2 : 0); }
// The kernels that hold harmonics of even n (the horizontal components; the
// sin family's coefficient at n = 0 is zero) and of odd n (Hz): the other
// coefficients at that n are zero, and sums over the kernels skip them.
constexpr std::array<std::size_t, 8> even_kernels{0, 1, 2, 3, 5, 6, 7, 8};
constexpr std::array<std::size_t, 2> odd_kernels{4, 9};
template <class F>
void for_kernels_of_order(int n, F&& f) {
  if (n % 2 == 0)
    for (std::size_t c : even_kernels) f(c);
  else
    for (std::size_t c : odd_kernels) f(c);
}

std::array<cplx, kernel_count> as_array(const Kernels& k, cplx inv_air) {
  return {k.x_kex * inv_air, k.x_key * inv_air, k.x_khx, k.x_khy, k.x_khz,
          k.y_kex * inv_air, k.y_key * inv_air, k.y_khx, k.y_khy, k.y_khz};
}

// The top layer's static part (transform/static_part.hpp: the cover over a
// layer reflecting its static field by r, its kernel V^ and its images) is
// taken from the electric kernels as -k_a k_b V^ and added back in space.

// Second derivatives (xx, xy, yy) of one image V_h(x, y, z).
std::array<double, 3> image_hessian(const transform::StaticCover& t, double c, double x, double y, double z) {
  const double q = x * x / t.sx + y * y / t.sy + z * z / t.sz;
  const double q32 = q * std::sqrt(q), q52 = q32 * q;
  return {-c / (t.sx * q32) + 3.0 * c * x * x / (t.sx * t.sx * q52), 3.0 * c * x * y / (t.sx * t.sy * q52),
          -c / (t.sy * q32) + 3.0 * c * y * y / (t.sy * t.sy * q52)};
}

// The electric fields of that potential at (x, y): E_a of the b-directed
// dipole = d^2 V / dx_a dx_b, returned as (xx, xy, yy), summed over the
// images by transform::static_image_sum (its count rule and Euler closure).
// Also returned: the sum over the images of the largest |entry| of each
// (V/m per A m), the size the kernels' remainder cancels against.
struct StaticFields {
  std::array<double, 3> v;  // xx, xy, yy
  double moduli;
};
StaticFields static_fields(const transform::StaticCover& t, double x, double y) {
  const double c = 1.0 / (2.0 * pi * std::sqrt(t.sx * t.sy * t.sz));
  StaticFields out{};
  out.v = transform::static_image_sum<3>(
      t, transform::stretched_distance(t, x, y), [&](double z) { return image_hessian(t, c, x, y, z); }, &out.moduli);
  return out;
}

// Adds those fields (xx, xy, yy) to both dipoles' electric fields.
void add_static_fields(const std::array<double, 3>& v, Fields& p) {
  p.x.ex += v[0];
  p.x.ey += v[1];
  p.y.ex += v[1];
  p.y.ey += v[2];
}

// Harmonic coefficients of the ten kernels at one radial wavenumber, times k:
// c[kernel * (N + 1) + n] = k F_n(k) (zero for the orders a kernel lacks).
class Harmonics {
 public:
  // `top` is the earth's top layer, whose static kernel sample() takes out.
  Harmonics(int directions, int orders, const transform::StaticCover& top) : m_(directions), n_(orders), top_(top) {
    cos_.resize(static_cast<std::size_t>(m_ * (n_ + 1)));
    sin_.resize(cos_.size());
    for (int j = 0; j < m_; ++j) {
      const double phi = (j + 0.5) * (0.5 * pi / m_);
      for (int n = 0; n <= n_; ++n) {
        cos_[idx(j, n)] = std::cos(n * phi);
        sin_[idx(j, n)] = std::sin(n * phi);
      }
    }
  }
  int orders() const { return n_; }
  const transform::StaticCover& top() const { return top_; }
  std::size_t stride() const { return static_cast<std::size_t>(n_ + 1); }

  // The coefficients at radial wavenumber k; air vertical wavenumber u0 given
  // (formed without cancellation near k0 by the caller) or, when null, from k.
  void sample(const Earth& earth, double k, const cplx* u0, cplx* out) const {
    const cplx inv_air = 1.0 / earth.air_term();
    std::fill(out, out + kernel_count * stride(), cplx{});
    // Largest magnitude that enters each kernel's samples (the full kernel and
    // the static term taken out of it): the rounding of a sample is some eps of it.
    std::array<double, kernel_count> scale{};
    for (int j = 0; j < m_; ++j) {
      // cos, sin of phi_j: the order-1 entries of the tables.
      const double kx = k * cos_[idx(j, 1)], ky = k * sin_[idx(j, 1)];
      Kernels kk;
      if (u0 == nullptr) {
        kk = spectral_kernels(earth, kx, ky);
      } else {
        const WavenumberPair p = wavenumber_pair(kx, ky);
        kk = kernels_from_coefficients(surface_coefficients(earth, p, *u0), kx, ky, *u0, earth.k0_squared());
      }
      std::array<cplx, kernel_count> f = as_array(kk, inv_air);
      for (int c = 0; c < kernel_count; ++c) scale[static_cast<std::size_t>(c)] = std::max(scale[static_cast<std::size_t>(c)], part(f[static_cast<std::size_t>(c)]));
      // The static kernel of the top layer as a half-space, taken out here and
      // added back in closed form (static_fields): what is left of the
      // electric kernels does not grow like k with the top layer's angular
      // dependence, so few harmonics and no far tail remain.
      const double st = transform::static_kernel(top_, kx, ky);
      f[0] += kx * kx * st;
      f[1] += kx * ky * st;
      f[5] += kx * ky * st;
      f[6] += ky * ky * st;
      for (int c : {0, 1, 5, 6}) scale[static_cast<std::size_t>(c)] = std::max(scale[static_cast<std::size_t>(c)], std::fabs((c == 0 ? kx * kx : c == 6 ? ky * ky : kx * ky) * st));
      for (int c = 0; c < kernel_count; ++c) {
        const Family fam = family[static_cast<std::size_t>(c)];
        const std::vector<double>& t = is_cos(fam) ? cos_ : sin_;
        cplx* o = out + static_cast<std::size_t>(c) * stride();
        for (int n = first_order(fam); n <= n_; n += 2) o[n] += f[static_cast<std::size_t>(c)] * t[idx(j, n)];
      }
    }
    // Midpoint rule over the quadrant: a_n = (2/M) sum (n > 0), a_0 = (1/M) sum; times k.
    for (int c = 0; c < kernel_count; ++c) {
      cplx* o = out + static_cast<std::size_t>(c) * stride();
      for (int n = first_order(family[static_cast<std::size_t>(c)]); n <= n_; n += 2)
        o[n] *= (n == 0 ? 1.0 : 2.0) * k / m_;
      cut_at_rounding_floor(o, k * scale[static_cast<std::size_t>(c)]);
    }
  }

 private:
  // The samples of a kernel carry a rounding error of some eps of the largest
  // magnitude `peak` (times k) that entered them (the kernel itself, or the
  // static term taken out of it), and the midpoint sum
  // (2/M) sum_j f_j cos(n phi_j) carries that into every a_n at up to ~2 eps
  // peak, whatever n.  Once two successive orders of the kernel (n, n + 2)
  // lie below rounding_floor * peak its harmonics have decayed into that
  // noise (under resistive anisotropic covers it runs on to the highest order
  // at 1e-16 .. 1e-17 of the kernel, and its sum drifts with M and N): those
  // orders and all higher ones are set to zero.  Lower orders are kept as
  // they are.
  void cut_at_rounding_floor(cplx* o, double peak) const {
    const double floor = rounding_floor * peak;
    // Four successive entries below the floor: two orders of the kernel (the
    // entries of the other parity are zero).
    int run = 0, n = 0;
    for (; n <= n_ && run < 4; ++n) run = part(o[n]) < floor ? run + 1 : 0;
    if (run == 4)
      for (int m = n - 4; m <= n_; ++m) o[m] = cplx{};
  }
  // The larger of |Re z|, |Im z| (within sqrt 2 of |z|, without hypot).
  static double part(cplx z) { return std::max(std::fabs(z.real()), std::fabs(z.imag())); }
  static constexpr double rounding_floor = 2.0 * std::numeric_limits<double>::epsilon();

  std::size_t idx(int j, int n) const { return static_cast<std::size_t>(j * (n_ + 1) + n); }
  int m_, n_;
  transform::StaticCover top_;
  std::vector<double> cos_, sin_;
};

// Products whose value falls below 2^-960 (some 1e-289; no field or kernel
// sample of interest comes near it) are taken as zero instead of being formed:
// they would raise the underflow flag, and the evaluation must raise none.
constexpr double product_floor = 0x1p-960;

// w1 w2 for real factors, zero below the floor.
double flushed(double w1, double w2) {
  if (w1 == 0.0 || w2 == 0.0) return 0.0;
  // Both at least 2^-479: the exponents' sum is at least -958 (the common case, without ilogb).
  constexpr double half_floor = 0x1p-479;
  if (std::fabs(w1) >= half_floor && std::fabs(w2) >= half_floor) return w1 * w2;
  return std::ilogb(w1) + std::ilogb(w2) < -958 ? 0.0 : w1 * w2;
}

// A real weight w and the least part |p| of a factor for which |w p| stays
// above the floor (infinite when w is zero: every product is dropped).
struct FlushedWeight {
  double w = 0.0;
  double least = HUGE_VAL;
  explicit FlushedWeight(double weight) : w(weight) {
    if (w != 0.0) least = product_floor / std::fabs(w);  // at most 2^114: no overflow
  }
  cplx times(cplx z) const {
    const double re = std::fabs(z.real()) < least ? 0.0 : w * z.real();
    const double im = std::fabs(z.imag()) < least ? 0.0 : w * z.imag();
    return {re, im};
  }
};

// The part of the error that filters a and b share (the grid's interpolation,
// the inner rules' common panels) and their difference does not see: against
// the independent isotropic solution (tools/polar/reference_check.out) the
// difference fell short of the error by up to 4.2e-7 of the largest |E| or |H|
// of a dipole (20 km, 1 kHz); the real-axis quadrature's two rules, by up to
// 1e-7 (tools/polar/hankel_reference_check.out).  Added to both estimates.
constexpr double filter_floor = 1e-6;

// The error of the kernels' remainder relative to the static part it cancels,
// as it shows in E (static_noise_e) and in H (static_noise_h), both per the
// images' moduli over the smaller largest |E| of the two dipoles (see the error
// estimate below).  Measured under covers 1e5 .. 1e6 times more resistive than
// the layer below (tools/polar/anisotropy_sweep.out): the E errors reach 6e-13
// of that ratio (1e-6 S/m lamda 6 cover on 1 S/m, (5000, 0) m, 3 kHz), the H
// errors 1.3e-12 (1e-5 S/m lamda 6 cover, (6000, 3500) m, 1e-4 Hz); the
// coefficients hold some 1.6 times more.
constexpr double static_noise_e = 1e-12;
constexpr double static_noise_h = 2e-12;

// i^n
cplx i_pow(int n) {
  switch (n & 3) {
    case 0: return {1.0, 0.0};
    case 1: return {0.0, 1.0};
    case 2: return {-1.0, 0.0};
    default: return {0.0, -1.0};
  }
}

Fields assemble(const std::vector<cplx>& s, std::size_t stride, int orders, double theta) {
  std::array<cplx, kernel_count> v{};
  for (int c = 0; c < kernel_count; ++c) {
    const Family fam = family[static_cast<std::size_t>(c)];
    cplx acc{};
    for (int n = first_order(fam); n <= orders; n += 2) {
      const double t = is_cos(fam) ? std::cos(n * theta) : std::sin(n * theta);
      acc += i_pow(n) * FlushedWeight(t).times(s[static_cast<std::size_t>(c) * stride + static_cast<std::size_t>(n)]);
    }
    v[static_cast<std::size_t>(c)] = acc / (2.0 * pi);
  }
  Fields p;
  p.x = {v[0], v[1], v[2], v[3], v[4]};
  p.y = {v[5], v[6], v[7], v[8], v[9]};
  return p;
}

// Nodes the surface coefficients can take.  Each node carries its air
// vertical wavenumber u0 = sqrt(k^2 - k0^2) formed without cancellation
// (transform::air_u0), and the surface coefficients take it as given (the
// incident amplitude 1/(2 u0) and the air's mode inverse): u0 formed from
// kx^2 + ky^2 - k0^2 would keep only ~1e-16 (k0/u0)^2 of its digits.  What
// remains is the air's mode inverse turning singular at u0 = 0 (pivot
// tolerance 1e-15 1/m, closed_form_pivot_tolerance): nodes with
// |u0| < min_u0 k0, within min_u0^2 k0 / 2 of the branch point, are dropped,
// which at 1e-6 keeps |u0| above that tolerance down to k0 ~ 1e-9 1/m.  Under
// a conductive cover the pole of the TM air wave lies at |u0| ~ 1e-3 k0
// (0.5 S/m at 10 kHz): at 12-50 km and 1-10 kHz
// (tools/polar/hankel_reference_check.out, against the independent reference)
// dropping the nodes below 1e-4 k0 costs up to 4e-5 of the fields, below
// 3e-5 k0 up to 2.9e-6, below 1e-5 k0 5e-7, below 1e-6 k0 1e-7; with 1e-7 the
// conductive cover's 72 rows there agree with those at 1e-6 to the printed
// two digits (largest 1.1e-5 at (8000, 1000) m, 10 kHz), so its remaining
// error comes from elsewhere than the nodes nearest k0.
constexpr double min_u0 = 1e-6;
bool usable(const transform::InnerNode& n, double k_min, double k0) {
  return n.k >= k_min && std::abs(n.u0) >= min_u0 * k0;
}

// Receivers with k0 r above this split off the branch point; below, it lies
// where the filters' weights are small.  Against the independent isotropic
// solution (tools/polar/reference_check.cpp) the errors at k0 r = 2e-4 ..
// 7e-4 with the threshold at 1e-3 and at 1e-5 differ by at most 5e-10 of the
// fields (as the Hankel path, transform::split_threshold); 1e-3 saves the inner nodes
// of receivers within 48 km / f (f in Hz): all of them at 1 Hz out to 48 km.
constexpr double split_threshold = 1.0e-3;

// Filter abscissae and quadrature nodes with b = k r below b_min are dropped:
// there K = k F_n is of order k, the part of the transforms below b_min is of
// order b_min^2 (1e-10) of the fields, and the mode matrices of conductive
// layers turn numerically singular at such wavenumbers (k ~ 1e-11 1/m).
constexpr double b_min = 1e-5;

// The order-n transforms of the ten kernels at offset r along the real k axis
// without filter or window (transform/real_axis.hpp), laid out as the filter
// sums: s[c * stride + n].  Nodes the surface coefficients cannot take
// (|u0| < min_u0 k0) or below b_min are dropped, as on the inner panels.
std::vector<cplx> axis_transforms(const Earth& earth, const Harmonics& h, double r, double k0,
                                  const transform::RealAxisRule& rule) {
  const transform::RealAxisNodes axis = transform::real_axis_nodes(k0, r, rule);
  const int N = h.orders();
  const std::size_t stride = h.stride(), block = kernel_count * stride;
  std::vector<cplx> acc(block), sample(block);
  std::vector<std::vector<cplx>> sums(block);
  std::vector<double> jn(static_cast<std::size_t>(N + 1));
  std::size_t next_end = 0;
  for (std::size_t t = 0; t < axis.nodes.size(); ++t) {
    const transform::AxisNode& node = axis.nodes[t];
    if (node.k * r >= b_min && std::abs(node.u0) >= min_u0 * k0) {
      h.sample(earth, node.k, &node.u0, sample.data());
      transform::bessel_jn_orders(node.k * r, jn);
      for (int n = 0; n <= N; ++n) {
        const FlushedWeight wj(flushed(node.weight, jn[static_cast<std::size_t>(n)]));
        if (wj.w == 0.0) continue;
        for_kernels_of_order(n, [&](std::size_t c) {
          const std::size_t ci = c * stride + static_cast<std::size_t>(n);
          acc[ci] += wj.times(sample[ci]);
        });
      }
    }
    if (next_end < axis.sum_ends.size() && t + 1 == axis.sum_ends[next_end]) {
      for (std::size_t ci = 0; ci < block; ++ci) sums[ci].push_back(acc[ci]);
      ++next_end;
    }
  }
  std::vector<cplx> s(block);
  for (std::size_t ci = 0; ci < block; ++ci) s[ci] = transform::wynn_limit(sums[ci]);
  return s;
}

// The anisotropy range over which options_for is measured to meet its target
// (tools/polar/anisotropy_sweep.out); check() refuses layers outside it.
constexpr double min_anisotropy = 0.1, max_anisotropy = 10.0;

// An upper bound on the harmonics of the kernels beyond those resolved, per
// receiver and dipole, scaled as the estimate (over the largest |E| or |H| of
// the dipole): s[c * stride + n] are the order-n transforms of kernel c
// (before i^n cos/sin(n theta) / 2 pi), q the ratio per order of the harmonics
// of the earth's most anisotropic layer, q = exp(-atanh(1/lamda')) =
// sqrt((lamda' - 1)/(lamda' + 1)), lamda' = max(lamda, 1/lamda) (the kernels
// depend on sqrt(kx^2 + ky^2 / lamda^2), singular at tan(phi) = +-i lamda).
// Two parts, each the transforms of the highest orders extrapolated
// geometrically:
//  - truncation: the orders beyond N of each kernel's parity, from the
//    largest of the last eight kept, |s_n| q^(N' - n) q^2 / (1 - q^2);
//  - aliasing: the quadrant midpoint rule adds harmonic 4M - n to harmonic n,
//    in size about q^(4M - 2n) times harmonic n, so sum_n |s_n| q^(4M - 2n)
//    (exponent at least 0: where 4M - n <= n the computed harmonic is itself
//    the aliased one).
// The ratio used is q^0.85, slower than the theory, which the measured
// convergence in N (0.09 .. 0.15 per order at lamda 10 .. 6 against 0.100 ..
// 0.168) approaches from below.
struct HarmonicBound {
  double e, h;
};
HarmonicBound harmonic_bound(const std::vector<cplx>& s, std::size_t stride, int orders, int directions, double q,
                             const Fields& p) {
  HarmonicBound out{0.0, 0.0};
  if (q == 0.0) return out;
  const double qe = std::pow(q, 0.85), q2 = qe * qe;
  const double tail_factor = q2 / (1.0 - q2);
  for (int d = 0; d < 2; ++d) {
    const DipoleFields& f = d == 0 ? p.x : p.y;
    double sum_e = 0.0, sum_h = 0.0;
    for (int k = 0; k < 5; ++k) {
      const int c = 5 * d + k;
      const Family fam = family[static_cast<std::size_t>(c)];
      const int first = first_order(fam);
      const int last = orders - ((orders - first) % 2 + 2) % 2;
      if (last < first) continue;
      const cplx* o = s.data() + static_cast<std::size_t>(c) * stride;
      // From the highest order down: the tail's factor q^(last - n) grows by
      // 1/q^2 per step (eight steps), the aliasing factor q^(4M - 2n) falls by
      // q^4 per step and is followed down to 1e-30; transforms below 1e-200
      // (nothing of a field) are passed over, so no product underflows.
      double tail = 0.0, alias = 0.0, t = 1.0;
      const int lowest = std::max(0, 4 * directions - 2 * last);
      double w = lowest * std::log(qe) > -69.0 ? std::pow(qe, lowest) : 0.0;
      for (int n = last; n >= first; n -= 2) {
        const double a = std::abs(o[n]);
        if (n >= last - 14) {
          if (a > 1e-200) tail = std::max(tail, a * t);
          t *= qe * qe;
        }
        if (w > 0.0 && a > 1e-200) alias += a * w;
        if (4 * directions - 2 * n >= 0) w *= qe * qe * qe * qe;  // the exponent rises by 4 once positive
        if (w < 1e-30) w = 0.0;
        if (w == 0.0 && n < last - 14) break;
      }
      (k < 2 ? sum_e : sum_h) += (tail * tail_factor + alias) / (2.0 * pi);
    }
    out.e = std::max(out.e, sum_e / transform::largest_e(f));
    out.h = std::max(out.h, sum_h / transform::largest_h(f));
  }
  return out;
}

// The result from the order-n transforms ta and its second evaluation from
// tb, which also stops one order of each parity earlier; st the static part of
// the receiver, q the harmonics' ratio per order.
Result evaluation(const std::vector<cplx>& ta, const std::vector<cplx>& tb, std::size_t stride, int N, double theta,
                  const StaticFields& st, int directions, double q) {
  Result e;
  e.fields = assemble(ta, stride, N, theta);
  Fields b = assemble(tb, stride, N - 2, theta);
  add_static_fields(st.v, e.fields);
  add_static_fields(st.v, b);
  const HarmonicBound hb = harmonic_bound(ta, stride, N, directions, q, e.fields);
  // The kernels' remainder cancels the static part to what is left of E
  // (under covers 1e5 .. 1e6 times more resistive than the layer below, at
  // 5-7 km E is 1e-7 .. 1e-10 of the images' moduli, and the fields change
  // by 1e-6 .. 1e-4 with the directions whatever the orders): the error of
  // those samples, which both evaluations share, is added to both estimates
  // in proportion to the images' moduli over |E|.
  const double cancellation = st.moduli / std::min(transform::largest_e(e.fields.x), transform::largest_e(e.fields.y));
  e.error_e = 2.0 * (transform::scaled_difference_e_both(e.fields, b) + hb.e) +
              static_noise_e * cancellation + filter_floor;
  e.error_h = 2.0 * (transform::scaled_difference_h_both(e.fields, b) + hb.h) +
              static_noise_h * cancellation + filter_floor;
  return e;
}

// The largest ratio per order of the angular harmonics over the layers (see
// harmonic_bound): zero for an isotropic earth.
double harmonic_ratio(const Earth& earth) {
  double q = 0.0;
  for (const Layer& l : earth.layers()) {
    const double lamda = l.anisotropy;
    const double big = std::max(lamda, 1.0 / lamda);
    q = std::max(q, std::sqrt((big - 1.0) / (big + 1.0)));
  }
  return q;
}

}  // namespace

void check(const Earth& earth) {
  for (int m = 0; m < earth.layer_count(); ++m) {
    const double lamda = earth.layer(m).anisotropy;
    if (!(lamda >= min_anisotropy && lamda <= max_anisotropy)) {
          throw std::invalid_argument("polar: layer " + std::to_string(m + 1) + " has anisotropy " +
                                  number_text(lamda) +
                                  "; the polar integration is measured to converge for anisotropy 0.1 .. 10 only");
    }
  }
}

Options options_for(const Earth& earth) {
  check(earth);
  // Orders: the largest over the layers of ln(C / 3e-7) / atanh(1 / lamda'),
  // lamda' = max(lamda, 1/lamda), the prefactor C measured on covers and
  // deeper layers (tools/polar/anisotropy_sweep.out), rounded up to a
  // multiple of 8, at least 64; directions M = N / 2, at least 32 (the
  // harmonics aliased onto the kept ones, 4M - n >= N, are then no larger than
  // the first one dropped).
  double orders = 64.0;
  for (int m = 0; m < earth.layer_count(); ++m) {
    const Layer& l = earth.layer(m);
    if (l.anisotropy == 1.0) continue;
    const bool wide = l.anisotropy > 1.0;  // more resistive along y than along x
    double prefactor = wide ? 1e2 : 1e4;
    if (m == 0 && earth.layer_count() > 1) {
      // The top layer's static field, taken out with a reflection constant in
      // azimuth (transform::static_kernel), leaves a remainder whose harmonics
      // grow with the contrast of galvanic admittances a1, a2 to the layer
      // below: about contrast^0.7 for a resistive cover (measured at 1e5 and
      // 1e6), and (a1/a2)/2 for a conductive lamda > 1 cover over a resistor
      // (whose reflection, positive, the static part does not take out).
      const double a1 = transform::galvanic_admittance(l), a2 = transform::galvanic_admittance(earth.layer(1));
      prefactor *= std::pow(std::max(1.0, (a2 / a1) / (wide ? 24.0 : 1e3)), 0.7);
      if (wide) prefactor *= std::max(1.0, 0.5 * a1 / a2);
    }
    orders = std::max(orders, std::log(prefactor / 3e-7) / std::atanh(1.0 / std::max(l.anisotropy, 1.0 / l.anisotropy)));
  }
  const int n = std::min(8 * static_cast<int>(std::ceil(orders / 8.0)), order_filter_max_order());
  return {std::max(32, n / 2), n};
}

std::vector<Result> fields(const Earth& earth, const std::vector<Receiver>& receivers) {
  return fields(earth, receivers, options_for(earth));
}

std::vector<Result> fields(const Earth& earth, const std::vector<Receiver>& receivers, const Options& options) {
  if (options.directions < 1 || options.directions > 512)
    throw std::invalid_argument("polar::fields: directions must lie in 1..512");
  if (options.orders < 1 || options.orders > order_filter_max_order())
    throw std::invalid_argument("polar::fields: orders must lie in 1.." + std::to_string(order_filter_max_order()));
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    const double r = std::hypot(receivers[i].x, receivers[i].y);
    if (!std::isfinite(r) || within_guard(receivers[i].x, receivers[i].y) || r > 1e6)
      throw std::invalid_argument("polar::fields: receiver " + std::to_string(i + 1) +
                                  " is not a finite point 0.01 m .. 1000 km from the source");
  }
  std::vector<Result> out(receivers.size());
  if (receivers.empty()) return out;

  const int N = options.orders;
  const Harmonics h(options.directions, N, transform::static_cover(earth.layers()));
  const std::size_t stride = h.stride();
  const std::size_t block = kernel_count * stride;
  const double k0 = earth.k0().real();
  const double q = harmonic_ratio(earth);

  // All orders share x0 and length per filter, so one grid range serves them.
  const OrderFilter ta = order_filter_a(0), tb = order_filter_b(0);
  std::vector<double> rs(receivers.size());
  long lo = 0, hi = 0;
  bool any_split = false;
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    rs[i] = std::hypot(receivers[i].x, receivers[i].y);
    const long la = transform::first_grid_index(ta, rs[i]), lb = transform::first_grid_index(tb, rs[i]);
    const long ha = la + transform::weights_length(ta), hb = lb + transform::weights_length(tb);
    lo = i == 0 ? std::min(la, lb) : std::min({lo, la, lb});
    hi = i == 0 ? std::max(ha, hb) : std::max({hi, ha, hb});
    any_split = any_split || k0 * rs[i] > split_threshold;
  }
  const double k_min = b_min / *std::max_element(rs.begin(), rs.end());
  const std::size_t count = static_cast<std::size_t>(hi - lo);
  std::vector<double> kg(count), outer(count, 1.0);
  std::vector<cplx> hg(count * block);
  for (std::size_t j = 0; j < count; ++j) {
    kg[j] = std::exp(static_cast<double>(lo + static_cast<long>(j)) * transform::grid_step);
    if (kg[j] >= k_min) h.sample(earth, kg[j], nullptr, &hg[j * block]);
    if (any_split) outer[j] = transform::outer_factor(kg[j], k0);
  }

  // Inner nodes around k0, with the panels next to k0 graded towards the TM
  // air-wave pole of the isotropic earth of the x-conductivities (a hint for
  // the grading only), and the k panels beyond cut to resolve J_n(k r) at the
  // receiver's class (transform::nested_class: one set per class, shared by the
  // receivers of the class, so a receiver's numbers depend on its own
  // distance alone).  Nested rules, as on the Hankel path: the result takes
  // the Kronrod weights, the estimate the embedded Gauss rule's, on the same
  // kernel samples and Bessel values.
  struct InnerSet {
    double offset;
    std::vector<transform::InnerNode> nodes;
    std::vector<cplx> samples;
  };
  // The u panels next to k0 are the same for every class: sampled once.
  InnerSet u_set{0.0, {}, {}};
  std::vector<InnerSet> sets;  // the k panels of each class
  std::vector<std::size_t> set_of(receivers.size(), 0);
  const auto sample_set = [&](InnerSet& set) {
    set.samples.resize(set.nodes.size() * block);
    for (std::size_t t = 0; t < set.nodes.size(); ++t)
      if (usable(set.nodes[t], k_min, k0)) h.sample(earth, set.nodes[t].k, &set.nodes[t].u0, &set.samples[t * block]);
  };
  if (any_split) {
    std::vector<double> sig, thk;
    for (int m = 0; m < earth.layer_count(); ++m) {
      sig.push_back(earth.layer(m).sigma);
      if (m + 1 < earth.layer_count()) thk.push_back(earth.layer(m).thickness);
    }
    const hankel::LayeredEarth iso(sig, thk, earth.frequency());
    const cplx pole = -iso.y0() * iso.tm_impedance(k0);
    u_set.nodes = transform::nested_u_nodes(k0, pole);
    sample_set(u_set);
    for (std::size_t i = 0; i < receivers.size(); ++i) {
      if (!(k0 * rs[i] > split_threshold)) continue;
      const double c = transform::nested_class(rs[i]);
      std::size_t s = 0;
      while (s < sets.size() && sets[s].offset != c) ++s;
      if (s == sets.size()) {
        InnerSet set{c, transform::nested_k_nodes(k0, c), {}};
        sample_set(set);
        sets.push_back(std::move(set));
      }
      set_of[i] = s;
    }
  }

  for (std::size_t i = 0; i < receivers.size(); ++i) {
    const double r = rs[i];
    const double theta = std::atan2(receivers[i].y, receivers[i].x);
    const bool split = k0 * r > split_threshold;
    std::vector<cplx> sa(block), sb(block);
    // The inner nodes this receiver reads (the u panels and its class's k
    // panels), and J_0 .. J_N (k r) at each: inner_j[set][node * stride + n].
    const std::array<const InnerSet*, 2> inner_sets{&u_set, split ? &sets[set_of[i]] : nullptr};
    const auto reads = [&](const transform::InnerNode& node) {
      return (node.weight != 0.0 || node.estimate_weight != 0.0) && node.k * r >= b_min && usable(node, k_min, k0);
    };
    std::array<std::vector<double>, 2> inner_j;
    if (split) {
      for (std::size_t si = 0; si < 2; ++si) {
        const InnerSet& set = *inner_sets[si];
        inner_j[si].assign(set.nodes.size() * stride, 0.0);
        for (std::size_t t = 0; t < set.nodes.size(); ++t)
          if (reads(set.nodes[t]))
            transform::bessel_jn_orders(set.nodes[t].k * r, std::span<double>(&inner_j[si][t * stride], stride));
      }
    }
    for (int n = 0; n <= N; ++n) {
      const transform::OffsetWeights wa = transform::offset_weights(order_filter_a(n), r);
      const transform::OffsetWeights wb = transform::offset_weights(order_filter_b(n), r);
      for (int pass = 0; pass < 2; ++pass) {
        const transform::OffsetWeights& w = pass == 0 ? wa : wb;
        std::vector<cplx>& s = pass == 0 ? sa : sb;
        const std::size_t off = static_cast<std::size_t>(w.first - lo);
        std::size_t q0 = 0;
        while (q0 < w.w.size() && kg[off + q0] * r < b_min) ++q0;
        std::vector<FlushedWeight> wq;
        wq.reserve(w.w.size());
        // The outer factor only where this receiver's inner part is added: the
        // samples are shared, and a receiver without the split (k0 r <= 1e-3)
        // must not depend on whether another one in the same call has it.
        for (std::size_t q = 0; q < w.w.size(); ++q) wq.emplace_back(flushed(w.w[q], split ? outer[off + q] : 1.0));
        for (int c = 0; c < kernel_count; ++c) {
          const Family fam = family[static_cast<std::size_t>(c)];
          if ((n - first_order(fam)) % 2 != 0 || n < first_order(fam)) continue;
          const std::size_t ci = static_cast<std::size_t>(c) * stride + static_cast<std::size_t>(n);
          cplx acc{};
          for (std::size_t q = q0; q < w.w.size(); ++q) {
            const std::size_t j = off + q;
            acc += wq[q].times(hg[j * block + ci]);
          }
          s[ci] = FlushedWeight(w.inv_r).times(acc);
        }
      }
      if (split) {
        for (std::size_t si = 0; si < 2; ++si) {
          const InnerSet* set = inner_sets[si];
          for (std::size_t t = 0; t < set->nodes.size(); ++t) {
            const transform::InnerNode& node = set->nodes[t];
            if (!reads(node)) continue;
            const double jn = inner_j[si][t * stride + static_cast<std::size_t>(n)];
            for (int pass = 0; pass < 2; ++pass) {
              const FlushedWeight wj(flushed(pass == 0 ? node.weight : node.estimate_weight, jn));
              if (wj.w == 0.0) continue;
              std::vector<cplx>& s = pass == 0 ? sa : sb;
              for_kernels_of_order(n, [&](std::size_t c) {
                const std::size_t ci = c * stride + static_cast<std::size_t>(n);
                s[ci] += wj.times(set->samples[t * block + ci]);
              });
            }
          }
        }
      }
    }
    const StaticFields st = static_fields(h.top(), receivers[i].x, receivers[i].y);
    const auto evaluate = [&](const std::vector<cplx>& ta, const std::vector<cplx>& tb) {
      return evaluation(ta, tb, stride, N, theta, st, options.directions, q);
    };
    const auto worst = [](const Result& e) { return std::max(e.error_e, e.error_h); };
    Result& res = out[i];
    res = evaluate(sa, sb);
    // Where the estimate exceeds ten times the target (1e-6 of the largest
    // field of a dipole up to 1 kHz, 1e-5 above) at a receiver with the
    // branch-point split, the fields have fallen far below what the kernels
    // carry: the kernels are transformed again along the real k axis at the
    // result's and the estimate's rules (transform/real_axis.hpp), and the
    // evaluation with the smaller estimate is returned.  Up to k0 r = 200, as
    // on the Hankel path.  The two rules share the nodes dropped near k0
    // (min_u0) and the kernels' digits there, up to 1e-7 of the fields
    // against the independent reference: filter_floor covers that part too.
    const double target = earth.frequency() > 1000.0 ? 1e-5 : 1e-6;
    if (split && worst(res) > 10.0 * target && k0 * r <= 200.0) {
      const Result e = evaluate(axis_transforms(earth, h, r, k0, transform::real_axis_fine),
                                axis_transforms(earth, h, r, k0, transform::real_axis_coarse));
      if (worst(e) < worst(res)) res = e;
    }
  }
  return out;
}

}  // namespace csamt::polar
