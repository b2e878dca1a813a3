// Precision of the spectral kernels of csamt::spectral_kernels (EarthSolve::standard)
// against a reference that shares none of its numerics: the same layered
// earth solved in __float128 (113-bit significand, some 34 digits) by the
// plain propagator product -- W' = t diag(e^(+gamma h), e^(-gamma h)) t^-1 W
// with t^-1 W from Gaussian elimination with partial pivoting, no reflection
// matrices, no closed-form inverses, no clamped exponentials, no dropped
// terms, every layer followed to the basement -- on exactly the double inputs
// of the double solve (the layers' ks, k0^2, kx, ky).  Each layer is crossed
// in slices across which no two modes part by more than e^16, and the
// columns of W are re-orthonormalised after each slice (the coefficients
// depend only on their span): a slice costs at most 7 of the 34 digits and
// the rounding does not accumulate through the product, so the reference is
// good to far better than 1e-13 relative.  (Without the slicing, at lamda 1/10
// and k = 0.1 1/m the u- and v-modes part by e^180 in one cover and the
// columns become parallel even in __float128.)  At lamda 1 the reference itself is
// checked against the isotropic TE/TM impedance recursion of
// src/hankel/layered_earth (an independent derivation): the x-dipole's Ex
// kernel is -(cos^2 phi G_tm + sin^2 phi G_te) times the air term there.
//
// Per earth, frequency and wavenumber k (and the largest over 8 azimuths
// 0 .. 90 degrees): the relative error of each kernel family, and the part of
// it that the kernel formulas add (double kernels_from_coefficients of the
// reference's coefficients rounded to double, against the reference).
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -ffp-contract=off -I. -Isrc -Iinclude tools/earth/kernel_precision.cpp build/libcsamt1d.a
//     -lquadmath -o build/kernel_precision && build/kernel_precision > tools/earth/kernel_precision.out
// Other modes:
//   build/kernel_precision SIGMA LAMDA F K          per azimuth, per kernel and coefficient
//   build/kernel_precision x SIGMA LAMDA F K PHI    the reference kernels at phi (degrees) as a row of
//                                                   tests/synthesis/kernel_reference_test.cpp
//   build/kernel_precision KX KY F                  both solves on the thin-layer earth of
//                                                   tests/synthesis/inverse_methods_test.cpp
#include <quadmath.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "earth/earth.hpp"
#include "earth/mode_matrices.hpp"
#include "earth/surface_coefficients.hpp"
#include "hankel/layered_earth.hpp"
#include "synthesis/kernels.hpp"

namespace {

using Q = __float128;

struct Z {
  Q re = 0, im = 0;
};
Z operator+(Z a, Z b) { return {a.re + b.re, a.im + b.im}; }
Z operator-(Z a, Z b) { return {a.re - b.re, a.im - b.im}; }
Z operator-(Z a) { return {-a.re, -a.im}; }
Z operator*(Z a, Z b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
Z operator/(Z a, Z b) {
  const Q d = b.re * b.re + b.im * b.im;
  return {(a.re * b.re + a.im * b.im) / d, (a.im * b.re - a.re * b.im) / d};
}
Q absq(Z a) { return sqrtq(a.re * a.re + a.im * a.im); }
Z zsqrt(Z z) {  // principal root
  const Q r = absq(z);
  if (r == 0) return {0, 0};
  if (z.re >= 0) {
    const Q t = sqrtq((r + z.re) / 2);
    return {t, z.im / (2 * t)};
  }
  const Q t = sqrtq((r - z.re) / 2);
  return {fabsq(z.im) / (2 * t), z.im < 0 ? -t : t};
}
Z zexp(Z z) {
  const Q e = expq(z.re);
  return {e * cosq(z.im), e * sinq(z.im)};
}
Z of(csamt::cplx c) { return {c.real(), c.imag()}; }
csamt::cplx to_d(Z z) { return {static_cast<double>(z.re), static_cast<double>(z.im)}; }
double mag(Z z) { return static_cast<double>(absq(z)); }

template <int N>
using M = std::array<std::array<Z, N>, N>;

// Mode matrices and exponent rates of one layer (the formulas of
// layer_mode_matrices, evaluated in __float128).
template <int N>
struct Medium {
  M<N> t;
  std::array<Z, N> gamma;  // rate of column c: the mode is exp(-gamma z) for c < N/2, exp(+gamma z) beyond
};

struct Layered {
  Medium<4> y;
  Medium<6> x;
};

Layered layer_modes(Z ks, Q kx, Q ky, Q lam) {
  const Z ikx{0, kx}, iky{0, ky};
  const Q kx2 = kx * kx, ky2 = ky * ky, kr2 = kx2 + ky2;
  const Z u = zsqrt(Z{kr2, 0} - ks);
  const Z ky2ks = Z{ky2, 0} - ks;
  const Z v = zsqrt(Z{kx2, 0} + ky2ks / Z{lam * lam, 0});
  const Z ikyks = iky / ks;
  const Z ccc = Z{1, 0} / ky2ks;
  const Z cccu = u * ccc, cccyu = iky * cccu, cccyuu = cccyu * u;
  const Z cccx = -ikx * ccc, cccxy = -iky * cccx, cccxyu = u * cccxy;
  const Z one{1, 0}, zero{0, 0};
  Layered o;
  o.y.t = {{{one, -cccyu, one, cccyu},
            {zero, one, zero, one},
            {-v, cccyuu, v, cccyuu},
            {ikyks, cccu, ikyks, -cccu}}};
  o.y.gamma = {v, u, v, u};
  o.x.t = {{{one, zero, zero, one, zero, zero},
            {cccxy, one, -cccyu, cccxy, one, cccyu},
            {zero, zero, one, zero, zero, one},
            {-u, zero, zero, u, zero, zero},
            {-cccxyu, -v, cccyuu, cccxyu, v, cccyuu},
            {cccx, ikyks, cccu, cccx, ikyks, -cccu}}};
  o.x.gamma = {u, v, u, u, v, u};
  return o;
}

Layered air_modes(Z k0sq, Z u0, Q kx, Q ky) {
  const Z ikx{0, kx}, iky{0, ky};
  const Z ccc = Z{1, 0} / k0sq;
  const Z cccx = ikx * ccc, cccy = iky * ccc, cccu = u0 * ccc;
  const Z one{1, 0}, zero{0, 0};
  Layered o;
  o.y.t = {{{one, zero, one, zero}, {zero, one, zero, one}, {-u0, zero, u0, zero}, {cccy, zero, cccy, cccu}}};
  o.x.t = {{{one, zero, zero, one, zero, zero},
            {zero, one, zero, zero, one, zero},
            {zero, zero, one, zero, zero, one},
            {-u0, zero, zero, u0, zero, zero},
            {zero, zero, zero, zero, u0, zero},
            {cccx, zero, zero, cccx, cccy, cccu}}};
  return o;
}

// Solve a X = b (N x H) by Gaussian elimination with partial pivoting.
template <int N, int H>
std::array<std::array<Z, H>, N> solve(M<N> a, std::array<std::array<Z, H>, N> b) {
  for (int c = 0; c < N; ++c) {
    int p = c;
    for (int r = c + 1; r < N; ++r)
      if (absq(a[r][c]) > absq(a[p][c])) p = r;
    std::swap(a[c], a[p]);
    std::swap(b[c], b[p]);
    for (int r = c + 1; r < N; ++r) {
      const Z f = a[r][c] / a[c][c];
      for (int j = c; j < N; ++j) a[r][j] = a[r][j] - f * a[c][j];
      for (int j = 0; j < H; ++j) b[r][j] = b[r][j] - f * b[c][j];
    }
  }
  for (int c = N - 1; c >= 0; --c)
    for (int j = 0; j < H; ++j) {
      Z s = b[c][j];
      for (int k = c + 1; k < N; ++k) s = s - a[c][k] * b[k][j];
      b[c][j] = s / a[c][c];
    }
  return b;
}

template <int N>
using W = std::array<std::array<Z, N / 2>, N>;

// Orthonormal columns spanning the same space (modified Gram-Schmidt, twice).
template <int N>
void orthonormalise(W<N>& w) {
  constexpr int H = N / 2;
  for (int pass = 0; pass < 2; ++pass)
    for (int j = 0; j < H; ++j) {
      for (int i = 0; i < j; ++i) {
        Z d{0, 0};
        for (int r = 0; r < N; ++r) d = d + Z{w[r][i].re, -w[r][i].im} * w[r][j];
        for (int r = 0; r < N; ++r) w[r][j] = w[r][j] - d * w[r][i];
      }
      Q n2 = 0;
      for (int r = 0; r < N; ++r) n2 += w[r][j].re * w[r][j].re + w[r][j].im * w[r][j].im;
      const Q n = sqrtq(n2);
      for (int r = 0; r < N; ++r) w[r][j] = w[r][j] / Z{n, 0};
    }
}

// Across a layer of thickness h in slices of thickness h / n, each slice by
// the propagator product, the columns re-orthonormalised after each: no slice
// lets two modes part by more than e^16, so the span keeps some 27 digits.
template <int N>
W<N> climb(const Medium<N>& m, W<N> w, Q h) {
  constexpr int H = N / 2;
  Q rate = 0;
  for (int c = 0; c < N; ++c) rate = std::max(rate, fabsq(m.gamma[c].re));
  const int slices = std::max(1, static_cast<int>(ceilq(2 * rate * h / 16)));
  const Q dh = h / slices;
  std::array<Z, N> f;
  for (int c = 0; c < N; ++c) f[c] = zexp((c < H ? m.gamma[c] : -m.gamma[c]) * Z{dh, 0});
  for (int s = 0; s < slices; ++s) {
    W<N> amp = solve<N, H>(m.t, w);
    for (int c = 0; c < N; ++c)
      for (int j = 0; j < H; ++j) amp[c][j] = f[c] * amp[c][j];
    for (int i = 0; i < N; ++i)
      for (int j = 0; j < H; ++j) {
        Z acc{0, 0};
        for (int c = 0; c < N; ++c) acc = acc + m.t[i][c] * amp[c][j];
        w[i][j] = acc;
      }
    orthonormalise<N>(w);
  }
  return w;
}

struct QCoefficients {
  Z ap, x_axn, x_ayn, x_azn, y_ayn, y_azn, x_div, y_div;
};

Z air_u0(Q kr2, Z k0sq) {
  const Z arg{kr2 - k0sq.re, -k0sq.im};
  if (arg.im == 0 && arg.re < 0) return {0, -sqrtq(-arg.re)};
  return zsqrt(arg);
}

QCoefficients reference(const csamt::Earth& e, double kxd, double kyd) {
  const Q kx = kxd, ky = kyd;
  const csamt::WavenumberPair p = csamt::wavenumber_pair(kxd, kyd);
  const Z k0sq = of(e.k0_squared());
  const Z u0 = air_u0(Q(p.kr2), k0sq);  // kr2 as the double solve forms it
  const int nl = e.layer_count();
  const Layered base = layer_modes(of(e.layer_wavenumber_squared(nl - 1)), kx, ky, e.layer(nl - 1).anisotropy);
  W<4> w{};
  W<6> xw{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 2; ++j) w[i][j] = base.y.t[i][j];
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 3; ++j) xw[i][j] = base.x.t[i][j];
  for (int l = nl - 2; l >= 0; --l) {
    const Layered m = layer_modes(of(e.layer_wavenumber_squared(l)), kx, ky, e.layer(l).anisotropy);
    w = climb<4>(m.y, w, e.layer(l).thickness);
    xw = climb<6>(m.x, xw, e.layer(l).thickness);
  }
  const Layered air = air_modes(k0sq, u0, kx, ky);
  const W<4> tf = solve<4, 2>(air.y.t, w);
  const W<6> xtf = solve<6, 3>(air.x.t, xw);
  QCoefficients c;
  c.ap = Z{0.5, 0} / u0;
  // y: tf[0..1][:] b = (ap, 0)
  const Z det = tf[0][0] * tf[1][1] - tf[0][1] * tf[1][0];
  const Z b0 = c.ap * tf[1][1] / det, b1 = -(c.ap * tf[1][0]) / det;
  c.y_ayn = tf[2][0] * b0 + tf[2][1] * b1;
  c.y_azn = tf[3][0] * b0 + tf[3][1] * b1;
  c.y_div = w[3][0] * b0 + w[3][1] * b1;
  M<3> a;
  std::array<std::array<Z, 1>, 3> rhs{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i][j] = xtf[i][j];
  rhs[0][0] = c.ap;
  const auto am = solve<3, 1>(a, rhs);
  Z r[3];
  for (int i = 0; i < 3; ++i) {
    Z s{0, 0};
    for (int j = 0; j < 3; ++j) s = s + xtf[i + 3][j] * am[j][0];
    r[i] = s;
  }
  c.x_axn = r[0];
  c.x_ayn = r[1];
  c.x_azn = r[2];
  Z d{0, 0};
  for (int j = 0; j < 3; ++j) d = d + xw[5][j] * am[j][0];
  c.x_div = d;
  return c;
}

// The kernel formulas of kernels_from_coefficients, in __float128.
std::array<Z, 10> q_kernels(const QCoefficients& c, Q kx, Q ky, Z u0, Z k0sq) {
  const Z ikx{0, kx}, iky{0, ky}, i{0, 1};
  const Z x_ax = c.ap + c.x_axn, y_ay = c.ap + c.y_ayn;
  return {k0sq * (x_ax + ikx * c.x_div),
          k0sq * (c.x_ayn + iky * c.x_div),
          iky * c.x_azn - u0 * c.x_ayn,
          u0 * c.x_axn - u0 * c.ap - ikx * c.x_azn,
          i * (Z{kx, 0} * c.x_ayn - Z{ky, 0} * x_ax),
          k0sq * (ikx * c.y_div),
          k0sq * (y_ay + iky * c.y_div),
          iky * c.y_azn + u0 * (c.ap - c.y_ayn),
          -(ikx * c.y_azn),
          ikx * y_ay};
}

std::array<csamt::cplx, 10> as_array(const csamt::Kernels& k) {
  return {k.x_kex, k.x_key, k.x_khx, k.x_khy, k.x_khz, k.y_kex, k.y_key, k.y_khx, k.y_khy, k.y_khz};
}

csamt::SurfaceCoefficients rounded(const QCoefficients& c) {
  return {to_d(c.ap), to_d(c.x_axn), to_d(c.x_ayn), to_d(c.x_azn),
          to_d(c.y_ayn), to_d(c.y_azn), to_d(c.x_div), to_d(c.y_div)};
}

struct Model {
  std::string name;
  std::vector<csamt::Layer> layers;
};

// Relative errors: E family (kernels 0,1,5,6) over the largest |E kernel| of
// the dipole, H family likewise; the largest of the two dipoles.
struct Err {
  double e = 0, h = 0;
};
Err errors(const std::array<csamt::cplx, 10>& a, const std::array<Z, 10>& ref) {
  Err out;
  for (int d = 0; d < 2; ++d) {
    const int o = 5 * d;
    double se = 0, sh = 0, de = 0, dh = 0;
    for (int k = 0; k < 5; ++k) {
      const double s = mag(ref[o + k]);
      const double diff = mag(of(a[o + k]) - ref[o + k]);
      if (k < 2) {
        se = std::max(se, s);
        de = std::max(de, diff);
      } else {
        sh = std::max(sh, s);
        dh = std::max(dh, diff);
      }
    }
    if (se > 0) out.e = std::max(out.e, de / se);
    if (sh > 0) out.h = std::max(out.h, dh / sh);
  }
  return out;
}

}  // namespace

int azimuths(double, double, double, double);
int table_row(double, double, double, double, double);
int thin_layers(double, double, double);
int harmonics(double, double, double, double);
int main(int argc, char** argv) {
  if (argc == 6) return harmonics(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]));
  if (argc == 4) return thin_layers(std::atof(argv[1]), std::atof(argv[2]), std::atof(argv[3]));
  if (argc == 7) return table_row(std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]), std::atof(argv[5]), std::atof(argv[6]));
  if (argc == 5) return azimuths(std::atof(argv[1]), std::atof(argv[2]), std::atof(argv[3]), std::atof(argv[4]));
  std::vector<Model> models;
  for (double lam : {1.0, 0.1, 0.2, 6.0, 10.0})
    for (double s : {1e-5, 1e-6}) {
      char b[96];
      std::snprintf(b, sizeof b, "%g S/m lamda %g cover 200 m on 1 S/m", s, lam);
      models.push_back({b, {{s, lam, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}}});
    }
  const std::vector<double> freqs = {1e-4, 1.0, 100.0, 3000.0};
  std::vector<double> ks;  // 1e-5 .. 0.1 1/m, four per decade
  for (int i = 0; i <= 16; ++i) ks.push_back(std::pow(10.0, -5.0 + 0.25 * i));
  constexpr int azimuths = 8;

  // The reference against the isotropic TE/TM recursion at lamda 1.
  std::printf("reference check at lamda 1: x-dipole Ex kernel / air term against -(c^2 G_tm + s^2 G_te)\n");
  double worst_check = 0.0;
  for (const Model& m : models) {
    if (m.layers[0].anisotropy != 1.0) continue;
    for (double f : freqs) {
      const csamt::Earth e(m.layers, f);
      std::vector<double> sig, th;
      for (const auto& l : m.layers) sig.push_back(l.sigma);
      for (std::size_t i = 0; i + 1 < m.layers.size(); ++i) th.push_back(m.layers[i].thickness);
      const csamt::hankel::LayeredEarth he(sig, th, f);
      for (double k : ks)
        for (int a = 0; a < azimuths; ++a) {
          const double phi = (a + 0.5) * (M_PI / 2) / azimuths;
          const double kx = k * std::cos(phi), ky = k * std::sin(phi);
          const csamt::WavenumberPair p = csamt::wavenumber_pair(kx, ky);
          const Z u0 = air_u0(Q(p.kr2), of(e.k0_squared()));
          const auto kq = q_kernels(reference(e, kx, ky), kx, ky, u0, of(e.k0_squared()));
          const csamt::cplx ex = to_d(kq[0]) / e.air_term();
          const csamt::cplx ud = to_d(u0);
          const csamt::hankel::Kernels hk = he.kernels(k, ud);
          const csamt::cplx zt = he.tm_impedance(k);
          const csamt::cplx gtm = zt * ud / (ud + he.y0() * zt);
          const double c = std::cos(phi), s = std::sin(phi);
          const csamt::cplx h = -(c * c * gtm + s * s * hk.gte);
          worst_check = std::max(worst_check, std::abs(ex - h) / std::abs(h));
        }
    }
  }
  std::printf("largest relative difference: %.2e\n\n", worst_check);

  std::printf("relative kernel errors (E over the largest E kernel of a dipole, H likewise; largest over %d azimuths"
              " and both dipoles): total, and of the kernel formulas alone\n",
              azimuths);
  for (const Model& m : models) {
    std::printf("%s\n", m.name.c_str());
    for (double f : freqs) {
      const csamt::Earth e(m.layers, f);
      for (double k : ks) {
        Err tot, form;
        for (int a = 0; a < azimuths; ++a) {
          const double phi = (a + 0.5) * (M_PI / 2) / azimuths;
          const double kx = k * std::cos(phi), ky = k * std::sin(phi);
          const csamt::WavenumberPair p = csamt::wavenumber_pair(kx, ky);
          const Z u0 = air_u0(Q(p.kr2), of(e.k0_squared()));
          const QCoefficients qc = reference(e, kx, ky);
          const auto kq = q_kernels(qc, kx, ky, u0, of(e.k0_squared()));
          const auto kd = as_array(csamt::spectral_kernels(e, p));
          const auto kf = as_array(csamt::kernels_from_coefficients(rounded(qc), kx, ky, to_d(u0), e.k0_squared()));
          const Err t = errors(kd, kq), g = errors(kf, kq);
          tot.e = std::max(tot.e, t.e);
          tot.h = std::max(tot.h, t.h);
          form.e = std::max(form.e, g.e);
          form.h = std::max(form.h, g.h);
        }
        std::printf("  f %-6g k %-6g  E %.1e H %.1e   formulas: E %.1e H %.1e\n", f, k, tot.e, tot.h, form.e, form.h);
      }
    }
  }
}
// Per azimuth index 0 .. 7 at one (sigma, lamda, f, k): each kernel's and
// each coefficient's error relative to its own size, and the basement.
int azimuths(double sigma, double lam, double f, double k) {
  const std::vector<csamt::Layer> layers = {{sigma, lam, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}};
  const csamt::Earth e(layers, f);
  for (int a = 0; a < 8; ++a) {
    const double phi = (a + 0.5) * (M_PI / 2) / 8;
    const double kx = k * std::cos(phi), ky = k * std::sin(phi);
    const csamt::WavenumberPair p = csamt::wavenumber_pair(kx, ky);
    const Z u0 = air_u0(Q(p.kr2), of(e.k0_squared()));
    const QCoefficients qc = reference(e, kx, ky);
    const auto kq = q_kernels(qc, kx, ky, u0, of(e.k0_squared()));
    const auto kd = as_array(csamt::spectral_kernels(e, p));
    const csamt::SurfaceCoefficients dc = csamt::surface_coefficients(e, p);
    const csamt::SurfaceCoefficients rc = rounded(qc);
    std::printf("phi %d basement %d\n", a, csamt::basement_layer(e, p, csamt::EarthSolve::standard));
    for (int i = 0; i < 10; ++i)
      std::printf("  k%d %.3e rel %.2e\n", i, mag(kq[i]), mag(of(kd[i]) - kq[i]) / mag(kq[i]));
    const csamt::cplx* d = &dc.ap;
    const csamt::cplx* r = &rc.ap;
    for (int i = 0; i < 8; ++i)
      std::printf("  c%d %.3e rel %.2e\n", i, std::abs(r[i]), std::abs(d[i] - r[i]) / std::abs(r[i]));
  }
  return 0;
}

// The reference kernels at one earth, frequency and (kx, ky), as a row of a
// C++ table: sigma, lamda, f, kx, ky, then the ten kernels (re, im).
int table_row(double sigma, double lam, double f, double k, double phi_deg) {
  const std::vector<csamt::Layer> layers = {{sigma, lam, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}};
  const csamt::Earth e(layers, f);
  const double phi = phi_deg * M_PI / 180.0;
  const double kx = k * std::cos(phi), ky = k * std::sin(phi);
  const csamt::WavenumberPair p = csamt::wavenumber_pair(kx, ky);
  const Z u0 = air_u0(Q(p.kr2), of(e.k0_squared()));
  const auto kq = q_kernels(reference(e, kx, ky), kx, ky, u0, of(e.k0_squared()));
  std::printf("    {%.17g, %.17g, %.17g, %.17g, %.17g,\n     {", sigma, lam, f, kx, ky);
  for (int i = 0; i < 10; ++i)
    std::printf("{%.17g, %.17g}%s", static_cast<double>(kq[i].re), static_cast<double>(kq[i].im),
                i == 9 ? "}},\n" : (i % 2 ? ",\n      " : ", "));
  return 0;
}

// Both solves against the reference on the thin-layer earth of the
// inverse-methods test at one (kx, ky, f).
int thin_layers(double kx, double ky, double f) {
  const std::vector<csamt::Layer> layers = {{0.1, 1.0, 1.0}, {0.001, 0.25, 0.5}, {10.0, 4.0, 2.0}, {0.01, 1.0, 0.0}};
  const csamt::Earth e(layers, f);
  const csamt::WavenumberPair p = csamt::wavenumber_pair(kx, ky);
  const Z u0 = air_u0(Q(p.kr2), of(e.k0_squared()));
  const auto kq = q_kernels(reference(e, kx, ky), kx, ky, u0, of(e.k0_squared()));
  for (csamt::EarthSolve s : {csamt::EarthSolve::standard, csamt::EarthSolve::legacy_grid}) {
    const auto kd = as_array(csamt::spectral_kernels(e, p, nullptr, s));
    const Err er = errors(kd, kq);
    std::printf("%s: E %.2e H %.2e\n", s == csamt::EarthSolve::standard ? "standard" : "legacy grid", er.e, er.h);
  }
  return 0;
}

// The angular harmonics that the polar path transforms, at one earth
// (SIGMA LAMDA cover as above), frequency and k: a_n of the x-dipole's Ex
// kernel divided by the air term, plus kx^2 times the static kernel of the
// cover over a reflection r (the form of src/polar/fields.cpp,
// static_potential_kernel, with its r from the geometric-mean admittances),
// by the midpoint rule over the quadrant at 2048 directions; from the double
// kernels and from the reference.  Printed: |a_n| over |kernel| at phi = 0
// (the size the remainder cancels against), for both, and their difference.
int harmonics(double sigma, double lam, double f, double k) {
  const std::vector<csamt::Layer> layers = {{sigma, lam, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}};
  const csamt::Earth e(layers, f);
  const double sx = sigma, sy = sigma / (lam * lam), sz = sigma, d = 400.0;
  const double a1 = std::sqrt(sigma * std::sqrt(sigma * sy)), a2 = 1.0;
  const double r = std::min(0.0, (a1 - a2) / (a1 + a2));
  auto st = [&](double kx, double ky) {
    const double kappa = std::sqrt(sx * kx * kx + sy * ky * ky), rz = std::sqrt(sz);
    const double a = d * kappa / rz, one_less = -std::expm1(-a), ex = 1.0 - one_less;
    return one_less / (1.0 - r * ex) / (rz * kappa);
  };
  constexpr int m = 2048;
  const std::vector<int> orders = {0, 2, 8, 32, 64, 128, 192, 256, 320, 400, 512};
  std::vector<double> ad(orders.size()), aq(orders.size()), diff(orders.size());
  std::vector<csamt::cplx> sd(orders.size()), sq(orders.size());
  double size = 0.0;
  for (int j = 0; j < m; ++j) {
    const double phi = (j + 0.5) * (M_PI / 2) / m;
    const double kx = k * std::cos(phi), ky = k * std::sin(phi);
    const csamt::WavenumberPair p = csamt::wavenumber_pair(kx, ky);
    const Z u0 = air_u0(Q(p.kr2), of(e.k0_squared()));
    const csamt::cplx kd = csamt::spectral_kernels(e, p).x_kex / e.air_term();
    const csamt::cplx kq = to_d(q_kernels(reference(e, kx, ky), kx, ky, u0, of(e.k0_squared()))[0] / of(e.air_term()));
    size = std::max(size, std::abs(kq));
    const double s = kx * kx * st(kx, ky);
    for (std::size_t i = 0; i < orders.size(); ++i) {
      const double c = std::cos(orders[i] * phi);
      sd[i] += (kd + s) * c;
      sq[i] += (kq + s) * c;
    }
  }
  std::printf("sigma %g lamda %g f %g k %g: largest |Ex kernel| %.3e; |a_n| / that (double, reference, difference)\n",
              sigma, lam, f, k, size);
  for (std::size_t i = 0; i < orders.size(); ++i)
    std::printf("  n %3d  %.2e  %.2e  %.2e\n", orders[i], std::abs(sd[i]) * 2 / m / size,
                std::abs(sq[i]) * 2 / m / size, std::abs(sd[i] - sq[i]) * 2 / m / size);
  return 0;
}
