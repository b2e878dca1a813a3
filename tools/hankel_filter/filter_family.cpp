// The Hankel path's J0/J1 transforms through two families of order-0/1
// digital filters, on the same global grid (x0 and length alike):
//   hankel  transform::filter_a / filter_b (least-squares fit, tools/hankel_filter/design.py)
//   polar   transform::order_filter_a / order_filter_b of orders 0 and 1 (spectral design,
//           tools/polar/design_orders_spectral.py)
// checked on closed-form transform pairs and, inside the Hankel path's fields,
// against the two independent isotropic references (the fixture of
// tools/reference_isotropic.py and the cases of tools/hankel_filter/reference.py).
//
// Fields of the polar family.  The Hankel path is affine in its nine filter
// sums (hankel.hpp: closed-form parts and inner quadrature do not depend on
// the filter), and both families read the same grid range, so
//   fields(polar) = hankel::fields + L(S_polar - S_hankel),
// L the linear part of the path's assembly (copied below), S the filter sums
// of the receiver's kernels (times the outer window where k0 r > 1e-3),
// formed here with the exact effective weights of each filter.  The copy of
// the assembly is checked: where no window splits the kernels the tool forms
// the whole field itself (filter a sums, closed forms, images) and prints
// its largest difference from hankel::fields (the path's lag-table weights err
// by 4e-11 absolute).
//
// Printed per case class (reference set, model, frequency; every receiver):
//   the largest scaled error of E and H of each family (transform/error_measures.hpp),
//   |polar - hankel| (the two families' difference, free of the reference's own error),
//   the filter part of each family's estimate: 2 |L(S_b - S_a)| scaled.
// Cost: weights per order and per receiver, printed from the tables.  The
// path's whole estimate with either family (filter part and inner rules):
// filter_family_estimates.py.
//
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -ffp-contract=off -Isrc -Iinclude -Itests/hankel tools/hankel_filter/filter_family.cpp
//     build/libcsamt1d.a -o build/filter_family && build/filter_family > tools/hankel_filter/filter_family.out
#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "hankel/hankel.hpp"
#include "hankel/layered_earth.hpp"
#include "transform/order_filters.hpp"
#include "reference_cases.hpp"
#include "transform/branch_split.hpp"
#include "transform/error_measures.hpp"
#include "transform/grid_filter.hpp"

namespace {

using cplx = std::complex<double>;
using csamt::pi;
namespace hk = csamt::hankel;
namespace tr = csamt::transform;

struct Family {
  const char* name;
  tr::FilterPair a, b;
};

std::vector<Family> families() {
  return {{"hankel", tr::filter_a(), tr::filter_b()},
          {"polar", {csamt::transform::order_filter_a(0), csamt::transform::order_filter_a(1)},
           {csamt::transform::order_filter_b(0), csamt::transform::order_filter_b(1)}}};
}

// ---------------------------------------------------------------- closed-form pairs

// int K J_n dk through filter f with its effective weights at offset r.
template <class Kernel>
cplx transform_of(const tr::DigitalFilter& f, double r, Kernel kernel) {
  const tr::OffsetWeights w = tr::offset_weights(f, r);
  cplx s(0.0, 0.0);
  for (std::size_t n = 0; n < w.w.size(); ++n) {
    const double k = std::exp(static_cast<double>(w.first + static_cast<long>(n)) * tr::grid_step);
    s += w.w[n] * kernel(k);
  }
  return s * w.inv_r;
}

// Pairs of the earth's kernel shapes: Sommerfeld's (branch point c = |c| e^(-i theta),
// a source depth h) and the exponential ones of the static images (a = the image
// depth).  Each error is scaled by |g| plus the size the fields carry there: the
// c = 0 value for Sommerfeld's pairs, |g| at the real a for the exponential ones.
void closed_form_pairs() {
  std::printf("# Closed-form transform pairs; offsets 1 m .. 20 km at 0.0731 decade (incommensurate with the grid);\n");
  std::printf("# |c| 3e-7 .. 0.3 1/m at 0, 22.5, 45 degrees, h 0 .. 300 m, |a| 0.5 .. 2000 m at 0, +-30 degrees.\n");
  std::printf("# Largest scaled error over all of them, and over those whose kernel scale lies inside the\n");
  std::printf("# filters' band (|c| r >= 1e-5 for Sommerfeld's pairs, r / |a| <= 1e3 for the exponential ones).\n");
  const std::vector<Family> fam = families();
  std::vector<double> offsets;
  for (double lr = 0.0; lr <= 4.31; lr += 0.0731) offsets.push_back(std::pow(10.0, lr));
  // |c| of half-spaces 1e-4 .. 1 S/m at 1e-4 Hz .. 10 kHz: 3e-7 .. 0.3 1/m.
  const double cs[] = {3e-7, 1e-5, 3e-4, 1e-2, 0.1, 0.3};
  const double thetas[] = {0.0, pi / 8, pi / 4};
  const double hs[] = {0.0, 1.0, 30.0, 300.0};
  const double as[] = {0.5, 5.0, 100.0, 2000.0};
  const double phis[] = {0.0, pi / 6, -pi / 6};

  std::printf("%-30s %5s | %-39s | %-39s\n", "", "", "all parameters", "inside the band");
  std::printf("%-30s %5s | %9s %9s %9s %9s | %9s %9s %9s %9s\n", "pair", "order", "hankel a", "polar a",
              "hankel b", "polar b", "hankel a", "polar a", "hankel b", "polar b");
  // error_of(filter) returns {over all, inside the band}.
  auto report = [&](const char* name, int order, auto&& error_of) {
    std::array<double, 2> w[2][2];
    for (int f = 0; f < 2; ++f)
      for (int ab = 0; ab < 2; ++ab) {
        const tr::FilterPair& p = ab == 0 ? fam[f].a : fam[f].b;
        w[f][ab] = error_of(order == 0 ? p.j0 : p.j1);
      }
    std::printf("%-30s %5d | %9.2e %9.2e %9.2e %9.2e | %9.2e %9.2e %9.2e %9.2e\n", name, order, w[0][0][0],
                w[1][0][0], w[0][1][0], w[1][1][0], w[0][0][1], w[1][0][1], w[0][1][1], w[1][1][1]);
  };

  for (int order = 0; order <= 1; ++order) {
    report(order == 0 ? "k exp(-h U)/U (Sommerfeld)" : "k^2 exp(-h U)/U (Sommerfeld)", order,
           [&](const tr::DigitalFilter& f) {
             std::array<double, 2> worst{0.0, 0.0};
             for (double cm : cs)
               for (double th : thetas)
                 for (double h : hs) {
                   const cplx c = std::polar(cm, -th);
                   for (double r : offsets) {
                     const double big_r = std::hypot(r, h);
                     const cplx ex = std::exp(-c * big_r);
                     const auto kernel = [&](double k) {
                       const cplx u = std::sqrt(k * k + c * c);
                       return (order == 0 ? k : k * k) * std::exp(-h * u) / u;
                     };
                     const cplx g = order == 0 ? ex / big_r : (c * big_r + 1.0) * ex * r / (big_r * big_r * big_r);
                     const double s = std::abs(g) + (order == 0 ? 1.0 / big_r : r / (big_r * big_r * big_r));
                     const double e = std::abs(transform_of(f, r, kernel) - g) / s;
                     worst[0] = std::max(worst[0], e);
                     if (cm * r >= 1e-5) worst[1] = std::max(worst[1], e);
                   }
                 }
             return worst;
           });
  }
  struct Exp {
    const char* name;
    int order;
    bool times_k;
  };
  for (const Exp& p : {Exp{"k exp(-a k)", 0, true}, Exp{"exp(-a k)", 0, false}, Exp{"k exp(-a k)", 1, true},
                       Exp{"exp(-a k)", 1, false}}) {
    report(p.name, p.order, [&](const tr::DigitalFilter& f) {
      std::array<double, 2> worst{0.0, 0.0};
      for (double am : as)
        for (double ph : phis) {
          const cplx a = std::polar(am, ph);
          for (double r : offsets) {
            const cplx q = std::sqrt(r * r + a * a);
            const auto kernel = [&](double k) { return (p.times_k ? k : 1.0) * std::exp(-a * k); };
            cplx g;
            if (p.order == 0)
              g = p.times_k ? a / (q * q * q) : 1.0 / q;
            else
              g = p.times_k ? r / (q * q * q) : (1.0 - a / q) / r;
            const double qr = std::hypot(r, am);
            double s;
            if (p.order == 0)
              s = p.times_k ? am / (qr * qr * qr) : 1.0 / qr;
            else
              s = p.times_k ? r / (qr * qr * qr) : (1.0 - am / qr) / r;
            const double e = std::abs(transform_of(f, r, kernel) - g) / (std::abs(g) + s);
            worst[0] = std::max(worst[0], e);
            if (r / am <= 1e3) worst[1] = std::max(worst[1], e);
          }
        }
      return worst;
    });
  }
  std::printf("\n");
}

// ---------------------------------------------------------------- fields

// The nine filter sums of one receiver: s0 = int k f_c J0 dk (gte, gtm, q1, q2),
// s1 = int f_c J1 dk (gte, gtm, q1, q2, hz), without the 1/(2 pi).
struct Sums {
  cplx s0[4]{};
  cplx s1[5]{};
};

Sums filter_sums(const hk::LayeredEarth& earth, const tr::FilterPair& t, double r, bool split) {
  const tr::OffsetWeights w0 = tr::offset_weights(t.j0, r), w1 = tr::offset_weights(t.j1, r);
  Sums s;
  for (std::size_t n = 0; n < w0.w.size(); ++n) {
    const double k = std::exp(static_cast<double>(w0.first + static_cast<long>(n)) * tr::grid_step);
    const hk::Kernels f = earth.kernels(k, earth.air_u0(k));
    const double o = split ? tr::outer_factor(k, earth.k0()) : 1.0;
    const cplx v0[4] = {k * f.gte, k * f.gtm, k * f.q1, k * f.q2};
    const cplx v1[5] = {f.gte, f.gtm, f.q1, f.q2, f.hz};
    for (int c = 0; c < 4; ++c) s.s0[c] += w0.w[n] * (v0[c] * o);
    for (int c = 0; c < 5; ++c) s.s1[c] += w1.w[n] * (v1[c] * o);
  }
  for (cplx& v : s.s0) v *= w0.inv_r;
  for (cplx& v : s.s1) v *= w1.inv_r;
  return s;
}

Sums minus(const Sums& a, const Sums& b) {
  Sums d;
  for (int c = 0; c < 4; ++c) d.s0[c] = a.s0[c] - b.s0[c];
  for (int c = 0; c < 5; ++c) d.s1[c] = a.s1[c] - b.s1[c];
  return d;
}

struct Pair {
  hk::DipoleFields x, y;
};

// The Hankel path's assembly (src/hankel/fields.cpp), with its closed-form
// parts when `closed` (the whole field) and without them (the linear part L).
Pair assemble(const Sums& s, const hk::LayeredEarth& earth, double r, double c, double sn, bool closed) {
  const double inv2pi = 1.0 / (2.0 * pi);
  const cplx sy = earth.sigma1() + earth.y0();
  const cplx qinf = earth.y0() / sy;
  const double r2 = r * r;
  cplx st0(0.0, 0.0), st1(0.0, 0.0);
  if (closed) earth.static_transforms(r, st0, st1);
  const double on = closed ? 1.0 : 0.0;
  const cplx i0te = s.s0[0] * inv2pi;
  const cplx i1te = s.s1[0] * inv2pi;
  const cplx i0tm = s.s0[1] * inv2pi + st0;
  const cplx i1tm = s.s1[1] * inv2pi + st1;
  const cplx i0q1 = s.s0[2] * inv2pi;
  const cplx i1q1 = s.s1[2] * inv2pi + on / (4.0 * pi * r);
  const cplx i0q2 = s.s0[3] * inv2pi;
  const cplx i1q2 = s.s1[3] * inv2pi + on * qinf / (2.0 * pi * r);
  const cplx hzi = s.s1[4] + on / (2.0 * r2);
  const double c2 = c * c, s2 = sn * sn, cs = c * sn, cc = c2 - s2;
  Pair p;
  p.x.ex = -(c2 * i0tm - cc * i1tm / r) - (s2 * i0te + cc * i1te / r);
  p.x.ey = cs * (i0te - i0tm - 2.0 * (i1te - i1tm) / r);
  p.x.hx = cs * (i0q1 - i0q2 - 2.0 * (i1q1 - i1q2) / r);
  p.x.hy = s2 * i0q1 + cc * i1q1 / r + c2 * i0q2 - cc * i1q2 / r;
  p.x.hz = sn * inv2pi * hzi;
  p.y.ex = p.x.ey;
  p.y.ey = -(s2 * i0tm + cc * i1tm / r) - (c2 * i0te - cc * i1te / r);
  p.y.hx = -(c2 * i0q1 - cc * i1q1 / r) - (s2 * i0q2 + cc * i1q2 / r);
  p.y.hy = -p.x.hx;
  p.y.hz = -c * inv2pi * hzi;
  return p;
}

Pair plus(const Pair& a, const Pair& d) {
  Pair p = a;
  for (auto [t, u] : {std::pair{&p.x, &d.x}, std::pair{&p.y, &d.y}}) {
    t->ex += u->ex;
    t->ey += u->ey;
    t->hx += u->hx;
    t->hy += u->hy;
    t->hz += u->hz;
  }
  return p;
}

// |d| over the largest fields of `scale` (the metric of error_measures.hpp with
// the difference given).
double scaled_e(const Pair& d, const Pair& scale) {
  return std::max(std::max(std::abs(d.x.ex), std::abs(d.x.ey)) / tr::largest_e(scale.x),
                  std::max(std::abs(d.y.ex), std::abs(d.y.ey)) / tr::largest_e(scale.y));
}
double scaled_h(const Pair& d, const Pair& scale) {
  return std::max(std::max({std::abs(d.x.hx), std::abs(d.x.hy), std::abs(d.x.hz)}) / tr::largest_h(scale.x),
                  std::max({std::abs(d.y.hx), std::abs(d.y.hy), std::abs(d.y.hz)}) / tr::largest_h(scale.y));
}

struct Case {
  std::string set, model;
  double freq, x, y;
  Pair ref;
};

std::vector<std::array<double, 2>> model_layers(const std::string& m) {
  if (m == "three_layer_fixture") return {{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
  if (m == "resistive_cover_fixture") return {{1e-4, 200.0}, {1.0, 0.0}};
  if (m == "half_space_fixture") return {{0.01, 0.0}};
  if (m == "three_layer") return {{0.01, 500.0}, {0.1, 300.0}, {0.002, 0.0}};
  if (m == "resistive_cover") return {{1e-4, 50.0}, {1.0, 0.0}};
  return {{0.1, 20.0}, {1e-5, 0.0}};  // conductive_cover
}

hk::DipoleFields dipole(const double* v) {
  return {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}, {v[8], v[9]}};
}

std::vector<Case> cases() {
  std::vector<Case> out;
  // The fixture of tools/reference_isotropic.py (tools/make_isotropic_fixture.sh).
  std::ifstream in("tests/fixtures/isotropic_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Case c;
    c.set = "reference_isotropic.py";
    double v[20];
    s >> c.model >> c.x >> c.y >> c.freq;
    for (double& d : v) s >> d;
    if (!s) continue;
    c.model += "_fixture";
    c.ref = {dipole(v), dipole(v + 10)};
    out.push_back(c);
  }
  // The cases of tools/hankel_filter/reference.py.
  for (const reference::Case& rc : reference::cases) {
    Case c;
    c.set = "hankel_filter/reference.py";
    c.model = rc.model;
    c.freq = rc.freq;
    c.x = rc.x;
    c.y = rc.y;
    const std::complex<double>* d[2] = {rc.x_dipole, rc.y_dipole};
    hk::DipoleFields f[2];
    for (int k = 0; k < 2; ++k) f[k] = {d[k][0], d[k][1], d[k][2], d[k][3], d[k][4]};
    c.ref = {f[0], f[1]};
    out.push_back(c);
  }
  return out;
}

struct ClassRow {
  double err_e[2]{}, err_h[2]{}, diff_e = 0, diff_h = 0, est_e[2]{}, est_h[2]{};
  double rmin = 1e300, rmax = 0;
  int n = 0;
};

}  // namespace

int main() {
  const std::vector<Family> fam = families();
  std::printf("# Weights per order and receiver: hankel a %d, b %d; polar a %d, b %d (x0 %.17g / %.17g and %.17g / %.17g)\n",
              fam[0].a.j0.n, fam[0].b.j0.n, fam[1].a.j0.n, fam[1].b.j0.n, fam[0].a.j0.x0, fam[1].a.j0.x0,
              fam[0].b.j0.x0, fam[1].b.j0.x0);
  std::printf("\n");
  closed_form_pairs();

  std::map<std::string, ClassRow> classes;
  std::vector<std::string> order;
  double assembly_check = 0.0;
  for (const Case& c : cases()) {
    std::vector<double> sigma, thickness;
    const auto layers = model_layers(c.model);
    std::vector<csamt::Layer> hl;
    for (std::size_t i = 0; i < layers.size(); ++i) {
      sigma.push_back(layers[i][0]);
      if (i + 1 < layers.size()) thickness.push_back(layers[i][1]);
      hl.push_back({layers[i][0], 1.0, layers[i][1]});
    }
    const hk::LayeredEarth earth(sigma, thickness, c.freq);
    const hk::Result res = hk::fields(csamt::Earth(hl, c.freq), {{c.x, c.y}})[0];
    const double r = std::hypot(c.x, c.y), cs = c.x / r, sn = c.y / r;
    const bool split = earth.k0() * r > tr::split_threshold;
    Sums s[2][2];  // [family][a, b]
    for (int f = 0; f < 2; ++f) {
      s[f][0] = filter_sums(earth, fam[f].a, r, split);
      s[f][1] = filter_sums(earth, fam[f].b, r, split);
    }
    const Pair base{res.fields.x, res.fields.y};
    if (!split) {
      Pair diff = assemble(s[0][0], earth, r, cs, sn, true);
      for (auto [t, u] : {std::pair{&diff.x, &base.x}, std::pair{&diff.y, &base.y}}) {
        t->ex -= u->ex;
        t->ey -= u->ey;
        t->hx -= u->hx;
        t->hy -= u->hy;
        t->hz -= u->hz;
      }
      assembly_check = std::max({assembly_check, scaled_e(diff, base), scaled_h(diff, base)});
    }
    const Pair value[2] = {base, plus(base, assemble(minus(s[1][0], s[0][0]), earth, r, cs, sn, false))};
    char fq[32];
    std::snprintf(fq, sizeof fq, "%g", c.freq);
    const std::string key = c.set + " " + c.model + " " + fq;
    if (!classes.count(key)) order.push_back(key);
    ClassRow& row = classes[key];
    for (int f = 0; f < 2; ++f) {
      row.err_e[f] = std::max(row.err_e[f], tr::scaled_difference_e_both(c.ref, value[f]));
      row.err_h[f] = std::max(row.err_h[f], tr::scaled_difference_h_both(c.ref, value[f]));
      const Pair est = assemble(minus(s[f][1], s[f][0]), earth, r, cs, sn, false);
      row.est_e[f] = std::max(row.est_e[f], 2.0 * scaled_e(est, value[f]));
      row.est_h[f] = std::max(row.est_h[f], 2.0 * scaled_h(est, value[f]));
    }
    row.diff_e = std::max(row.diff_e, tr::scaled_difference_e_both(value[0], value[1]));
    row.diff_h = std::max(row.diff_h, tr::scaled_difference_h_both(value[0], value[1]));
    row.rmin = std::min(row.rmin, r);
    row.rmax = std::max(row.rmax, r);
    ++row.n;
  }

  std::printf("# Fields of the Hankel path with either family against the independent references; largest\n");
  std::printf("# scaled error per class (every receiver of the set, r from .. to), |polar - hankel|, and the\n");
  std::printf("# filter part of each family's estimate (2 |filter b - filter a|, scaled).\n");
  std::printf("# The tool's copy of the assembly against hankel::fields where no window splits: %.1e\n\n",
              assembly_check);
  std::printf("%-27s %-24s %7s %3s %14s | %9s %9s | %9s %9s | %9s %9s | %9s %9s | %9s %9s\n", "reference", "model",
              "f (Hz)", "n", "r (m)", "E hankel", "E polar", "H hankel", "H polar", "E |p-h|", "H |p-h|",
              "est E h", "est E p", "est H h", "est H p");
  for (const std::string& key : order) {
    const ClassRow& w = classes[key];
    std::istringstream k(key);
    std::string set, model, f;
    k >> set >> model >> f;
    char rr[40];
    std::snprintf(rr, sizeof rr, "%g..%g", w.rmin, w.rmax);
    std::printf("%-27s %-24s %7s %3d %14s | %9.2e %9.2e | %9.2e %9.2e | %9.2e %9.2e | %9.2e %9.2e | %9.2e %9.2e\n",
                set.c_str(), model.c_str(), f.c_str(), w.n, rr, w.err_e[0], w.err_e[1], w.err_h[0], w.err_h[1],
                w.diff_e, w.diff_h, w.est_e[0], w.est_e[1], w.est_h[0], w.est_h[1]);
  }
}
