#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "common/constants.hpp"
#include "hankel/hankel.hpp"
#include "hankel/layered_earth.hpp"
#include "transform/bessel.hpp"
#include "transform/branch_split.hpp"
#include "transform/double_pair.hpp"
#include "transform/error_measures.hpp"
#include "transform/grid_filter.hpp"
#include "transform/real_axis.hpp"

namespace csamt::hankel {

using namespace transform;

namespace {

// The nine transforms of one receiver, still without the 1/(2 pi) and the
// closed-form parts: s0[c] = int k f_c J0(k r) dk for gte, gtm, q1, q2, and
// s1[c] = int f_c J1(k r) dk for gte, gtm, q1, q2, hz.
struct Sums {
  cplx s0[4]{};
  cplx s1[5]{};
};

// Kernel samples of one frequency on the grid indices [first, first + count),
// stored as rows of 18 doubles (real and imaginary parts) so that a filter sum
// is one contiguous multiply-add per weight: k f for gte, gtm, q1, q2 (the
// order-0 kernels) and f for gte, gtm, q1, q2, hz (the order-1 kernels).
// `plain` holds the whole kernels, `outer` the kernels times 1 - w(k), read by
// the receivers that split off the branch point's neighbourhood.
constexpr std::size_t row = 18;
constexpr std::size_t row0 = 8;  // doubles of the order-0 part

// Storage every element of which is written before it is read: no zeroing.
class RowStore {
 public:
  void allocate(std::size_t n) {
    if (n > 0) d_.reset(new double[n]);
  }
  double* data() { return d_.get(); }
  const double* data() const { return d_.get(); }

 private:
  std::unique_ptr<double[]> d_;
};

struct GridSamples {
  long first = 0;
  std::size_t count = 0;
  RowStore plain, outer;
};

void fill_row(double* d, const Kernels& f, double k, double scale) {
  const cplx v[9] = {k * f.gte, k * f.gtm, k * f.q1, k * f.q2, f.gte, f.gtm, f.q1, f.q2, f.hz};
  for (int c = 0; c < 9; ++c) {
    d[2 * c] = v[c].real() * scale;
    d[2 * c + 1] = v[c].imag() * scale;
  }
}

// Filter t at offset r applied to the samples, the effective weights formed
// from the lag tables as the sum runs (a pair of order 0 and 1 per grid
// point, never stored).
Sums filter_sums(const GridSamples& g, const FilterPair& t, double r, bool split) {
  const LagView v = lag_view(t, r);
  const RowStore& rows = split ? g.outer : g.plain;
  double_pair acc[row / 2];
  for (double_pair& a : acc) a = both(0.0);
  const double* d = rows.data() + static_cast<std::size_t>(v.first - g.first) * row;
  const double_pair l0 = both(v.l[0]), l1 = both(v.l[1]), l2 = both(v.l[2]), l3 = both(v.l[3]);
  const double *q0 = v.rows[0], *q1 = v.rows[1], *q2 = v.rows[2], *q3 = v.rows[3];
  for (std::size_t n = 0; n < v.len; ++n, d += row) {
    const std::size_t i = 2 * n;
    const double_pair w = l0 * load_aligned(q0 + i) + l1 * load_aligned(q1 + i) + l2 * load_aligned(q2 + i) + l3 * load_aligned(q3 + i);
    const double_pair w0 = both(w[0]), w1 = both(w[1]);
    for (std::size_t c = 0; c < row0 / 2; ++c) acc[c] += w0 * load_aligned(d + 2 * c);
    for (std::size_t c = row0 / 2; c < row / 2; ++c) acc[c] += w1 * load_aligned(d + 2 * c);
  }
  const double inv_r = 1.0 / r;
  Sums s;
  for (int c = 0; c < 4; ++c) s.s0[c] = cplx(acc[c][0], acc[c][1]) * inv_r;
  for (int c = 0; c < 5; ++c) s.s1[c] = cplx(acc[4 + c][0], acc[4 + c][1]) * inv_r;
  return s;
}

// Nodes of the inner rules with their kernels, stored like the grid samples
// as rows of 18 doubles, here already times a node's weight: weight k f (the
// order-0 kernels) and weight f (the order-1 ones).  A node of both rules (the
// result's and the estimate's, nested) carries two rows, the result's weight
// first; a node of one rule one row; nodes of zero weight (the window's far
// ends) are left out.
struct InnerRows {
  std::vector<double> k_both, k_a, k_b;
  RowStore both, a, b;
};

// From nodes whose weight is the result's and estimate_weight the estimate's.
InnerRows inner_rows(const std::vector<InnerNode>& nodes, const LayeredEarth& earth) {
  InnerRows out;
  std::size_t n_both = 0, n_a = 0, n_b = 0;
  for (const InnerNode& n : nodes) {
    n_both += n.weight != 0.0 && n.estimate_weight != 0.0 ? 1 : 0;
    n_a += n.weight != 0.0 && n.estimate_weight == 0.0 ? 1 : 0;
    n_b += n.weight == 0.0 && n.estimate_weight != 0.0 ? 1 : 0;
  }
  out.k_both.reserve(n_both);
  out.k_a.reserve(n_a);
  out.k_b.reserve(n_b);
  for (const InnerNode& n : nodes) {
    if (n.weight != 0.0 && n.estimate_weight != 0.0)
      out.k_both.push_back(n.k);
    else if (n.weight != 0.0)
      out.k_a.push_back(n.k);
    else if (n.estimate_weight != 0.0)
      out.k_b.push_back(n.k);
  }
  out.both.allocate(out.k_both.size() * 2 * row);
  out.a.allocate(out.k_a.size() * row);
  out.b.allocate(out.k_b.size() * row);
  double *pb = out.both.data(), *pa = out.a.data(), *pe = out.b.data();
  for (const InnerNode& n : nodes) {
    if (n.estimate_weight == 0.0 && n.weight == 0.0) continue;
    const Kernels f = earth.kernels(n.k, n.u0);
    if (n.weight != 0.0 && n.estimate_weight != 0.0) {
      fill_row(pb, f, n.k, n.weight);
      fill_row(pb + row, f, n.k, n.estimate_weight);
      pb += 2 * row;
    } else if (n.weight != 0.0) {
      fill_row(pa, f, n.k, n.weight);
      pa += row;
    } else {
      fill_row(pe, f, n.k, n.estimate_weight);
      pe += row;
    }
  }
  return out;
}

void add_rows(double_pair* acc, const std::vector<double>& ks, const double* d, std::size_t stride, double r) {
  for (std::size_t t = 0; t < ks.size(); ++t, d += stride) {
    const BesselJ01 j = bessel_j01(ks[t] * r);
    const double_pair j0 = both(j.j0), j1 = both(j.j1);
    for (std::size_t c = 0; c < row0 / 2; ++c) acc[c] += j0 * load_aligned(d + 2 * c);
    for (std::size_t c = row0 / 2; c < row / 2; ++c) acc[c] += j1 * load_aligned(d + 2 * c);
  }
}

// The inner rules at offset r added to the 18 sums of the result (acc_a) and
// of the estimate (acc_b): J0(k r) times the order-0 part of each row, J1(k r)
// times the order-1 part; one evaluation of J0, J1 per node for both rules.
void add_inner(double_pair* acc_a, double_pair* acc_b, const InnerRows& in, double r) {
  const double* d = in.both.data();
  for (std::size_t t = 0; t < in.k_both.size(); ++t, d += 2 * row) {
    const BesselJ01 j = bessel_j01(in.k_both[t] * r);
    const double_pair j0 = both(j.j0), j1 = both(j.j1);
    for (std::size_t c = 0; c < row0 / 2; ++c) acc_a[c] += j0 * load_aligned(d + 2 * c);
    for (std::size_t c = row0 / 2; c < row / 2; ++c) acc_a[c] += j1 * load_aligned(d + 2 * c);
    for (std::size_t c = 0; c < row0 / 2; ++c) acc_b[c] += j0 * load_aligned(d + row + 2 * c);
    for (std::size_t c = row0 / 2; c < row / 2; ++c) acc_b[c] += j1 * load_aligned(d + row + 2 * c);
  }
  add_rows(acc_a, in.k_a, in.a.data(), row, r);
  add_rows(acc_b, in.k_b, in.b.data(), row, r);
}

// The u panels next to k0 lie in k0/2 <= k <= 2 k0, where J0(k r) and J1(k r)
// turn little for the receivers of a survey (k r spans 1.5 k0 r).  There the
// Bessel functions are replaced by their Chebyshev interpolants in
// kappa = (k - 5 k0/4) / (3 k0/4) on n points,
//   J(k r) ~ sum_(m < n) c_m(r) T_m(kappa),
// so that the u panels' sums become sum_m c_m(r) M_m with the moments
// M_m = sum_t T_m(kappa_t) row_t shared by every receiver, and a receiver
// needs J at n points instead of at every node.  J and its derivatives are
// bounded by 1, so the Chebyshev coefficients of J(k r) fall as
// 2 (rho/2)^m / m! with rho = 3 k0 r / 4 the half width in k r; n is the
// smallest of 12, 16, 24, 32 for which 4 (rho/2)^n / n! < 1e-17 (rho up to
// 0.4, 1.1, 3.6, 7.0), and beyond rho = 7 the receiver takes the nodes one by
// one.  The moments are formed to the largest n of the call; those below a
// receiver's n do not depend on it, so neither do the receiver's numbers.
int moment_points(double rho) {
  if (rho <= 0.4) return 12;
  if (rho <= 1.1) return 16;
  if (rho <= 3.6) return 24;
  if (rho <= 7.0) return 32;
  return 0;
}

// cos(pi m (j + 1/2) / n) for m, j < n: T_m at the Chebyshev points, made
// once per process for each n.
const std::vector<double>& chebyshev_table(int n) {
  static const auto make = [](int m_) {
    std::vector<double> t(static_cast<std::size_t>(m_ * m_));
    for (int m = 0; m < m_; ++m)
      for (int j = 0; j < m_; ++j)
        t[static_cast<std::size_t>(m * m_ + j)] = std::cos(pi * m * (j + 0.5) / m_);
    return t;
  };
  static const std::vector<double> t12 = make(12), t16 = make(16), t24 = make(24), t32 = make(32);
  return n == 12 ? t12 : n == 16 ? t16 : n == 24 ? t24 : t32;
}

struct Moments {
  int points = 0;
  double k_mid = 0.0, k_half = 0.0;
  RowStore a, b;  // row m: sum_t T_m(kappa_t) row_t of the result's and of the estimate's rule
};

[[gnu::flatten]] Moments make_moments(const InnerRows& in, double k0, int points) {
  Moments mo;
  mo.points = points;
  mo.k_mid = 1.25 * k0;
  mo.k_half = 0.75 * k0;
  const std::size_t n = static_cast<std::size_t>(points);
  mo.a.allocate(n * row);
  mo.b.allocate(n * row);
  aligned_double_pair* ma = reinterpret_cast<aligned_double_pair*>(mo.a.data());
  aligned_double_pair* mb = reinterpret_cast<aligned_double_pair*>(mo.b.data());
  for (std::size_t i = 0; i < n * row / 2; ++i) ma[i] = mb[i] = both(0.0);
  std::vector<double> tm(n);
  const auto add = [&](aligned_double_pair* m, double k, const double* d) {
    const double kappa = (k - mo.k_mid) / mo.k_half;
    tm[0] = 1.0;
    if (n > 1) tm[1] = kappa;
    for (std::size_t j = 2; j < n; ++j) tm[j] = 2.0 * kappa * tm[j - 1] - tm[j - 2];
    for (std::size_t j = 0; j < n; ++j) {
      const double_pair t = both(tm[j]);
      for (std::size_t c = 0; c < row / 2; ++c) m[j * (row / 2) + c] += t * load_aligned(d + 2 * c);
    }
  };
  for (std::size_t t = 0; t < in.k_both.size(); ++t) {
    add(ma, in.k_both[t], in.both.data() + t * 2 * row);
    add(mb, in.k_both[t], in.both.data() + t * 2 * row + row);
  }
  for (std::size_t t = 0; t < in.k_a.size(); ++t) add(ma, in.k_a[t], in.a.data() + t * row);
  for (std::size_t t = 0; t < in.k_b.size(); ++t) add(mb, in.k_b[t], in.b.data() + t * row);
  return mo;
}

// The u panels' sums at offset r from the moments, with n = moment_points of r.
void add_moments(double_pair* acc_a, double_pair* acc_b, const Moments& mo, int n, double r) {
  const std::vector<double>& cosines = chebyshev_table(n);
  double_pair f[32];
  for (int j = 0; j < n; ++j) {
    const double kj = mo.k_mid + mo.k_half * cosines[static_cast<std::size_t>(n + j)];  // T_1 = kappa_j
    const BesselJ01 v = bessel_j01(kj * r);
    f[j] = double_pair{v.j0, v.j1};
  }
  const double_pair scale = both(2.0 / n);
  for (int m = 0; m < n; ++m) {
    const double* cm = cosines.data() + static_cast<std::size_t>(m * n);
    double_pair c = both(0.0);
    for (int j = 0; j < n; ++j) c += both(cm[j]) * f[j];
    c = c * scale;
    if (m == 0) c = c * both(0.5);
    const double_pair c0 = both(c[0]), c1 = both(c[1]);
    const double* da = mo.a.data() + static_cast<std::size_t>(m) * row;
    const double* db = mo.b.data() + static_cast<std::size_t>(m) * row;
    for (std::size_t k = 0; k < row0 / 2; ++k) {
      acc_a[k] += c0 * load_aligned(da + 2 * k);
      acc_b[k] += c0 * load_aligned(db + 2 * k);
    }
    for (std::size_t k = row0 / 2; k < row / 2; ++k) {
      acc_a[k] += c1 * load_aligned(da + 2 * k);
      acc_b[k] += c1 * load_aligned(db + 2 * k);
    }
  }
}

// The transforms of the kernels at offset r along the real k axis, with no
// filter and no window (transform/real_axis.hpp).
Sums outer_quadrature(const LayeredEarth& earth, double r, const RealAxisRule& q) {
  const RealAxisNodes axis = real_axis_nodes(earth.k0(), r, q);
  double acc[row]{};
  std::vector<cplx> sums[row / 2];
  std::size_t next_end = 0;
  for (std::size_t t = 0; t < axis.nodes.size(); ++t) {
    const AxisNode& n = axis.nodes[t];
    double d[row];
    fill_row(d, earth.kernels(n.k, n.u0), n.k, n.weight);
    const BesselJ01 j = bessel_j01(n.k * r);
    for (std::size_t m = 0; m < row0; ++m) acc[m] += j.j0 * d[m];
    for (std::size_t m = row0; m < row; ++m) acc[m] += j.j1 * d[m];
    if (next_end < axis.sum_ends.size() && t + 1 == axis.sum_ends[next_end]) {
      for (std::size_t c = 0; c < row / 2; ++c) sums[c].emplace_back(acc[2 * c], acc[2 * c + 1]);
      ++next_end;
    }
  }
  Sums s;
  for (int c = 0; c < 4; ++c) s.s0[c] = wynn_limit(sums[c]);
  for (int c = 0; c < 5; ++c) s.s1[c] = wynn_limit(sums[4 + c]);
  return s;
}

void add_to(Sums& s, const double_pair* acc) {
  for (int c = 0; c < 4; ++c) s.s0[c] += cplx(acc[c][0], acc[c][1]);
  for (int c = 0; c < 5; ++c) s.s1[c] += cplx(acc[4 + c][0], acc[4 + c][1]);
}


using Pair = csamt1d::Fields;

// Fields from the sums: the 1/(2 pi), the closed-form parts, and the azimuthal
// factors of kx/kr and ky/kr (cos^2, sin^2, sin cos of the wavevector's angle
// go over into J0 and J1 / (k r) terms of the receiver's azimuth).
// st0, st1: the static TM part at r (LayeredEarth::static_transforms).
Pair assemble(const Sums& s, const LayeredEarth& earth, double r, double c, double sn, cplx st0, cplx st1) {
  const double inv2pi = 1.0 / (2.0 * pi);
  const cplx sy = earth.sigma1() + earth.y0();
  const cplx qinf = earth.y0() / sy;
  const double r2 = r * r;

  const cplx i0te = s.s0[0] * inv2pi;
  const cplx i1te = s.s1[0] * inv2pi;
  const cplx i0tm = s.s0[1] * inv2pi + st0;
  const cplx i1tm = s.s1[1] * inv2pi + st1;
  const cplx i0q1 = s.s0[2] * inv2pi;
  const cplx i1q1 = s.s1[2] * inv2pi + 1.0 / (4.0 * pi * r);
  const cplx i0q2 = s.s0[3] * inv2pi;
  const cplx i1q2 = s.s1[3] * inv2pi + qinf / (2.0 * pi * r);
  const cplx hzi = s.s1[4] + 1.0 / (2.0 * r2);  // int k^2/(u0 + u^) J1 dk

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

[[noreturn]] void refuse(const std::string& what) { throw std::invalid_argument("hankel::fields: " + what); }

bool within(double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; }

void validate(std::span<const Layer> layers, double freq, const std::vector<Receiver>& receivers) {
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    if (!within(layers[i].sigma, 1e-8, 1e6)) refuse("the conductivity of layer " + n + " is not in [1e-8, 1e6] S/m");
    if (i + 1 < layers.size() && !within(layers[i].thickness, 1e-3, 1e6))
      refuse("the thickness of layer " + n + " is not in [1e-3, 1e6] m");
  }
  if (!within(freq, 1e-6, 1e6)) refuse("the frequency is not in [1e-6, 1e6] Hz");
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    const Receiver& rc = receivers[i];
    const std::string n = std::to_string(i + 1);
    if (!std::isfinite(rc.x) || !std::isfinite(rc.y)) refuse("receiver " + n + " is not a finite position");
    const double r = std::hypot(rc.x, rc.y);
    if (within_guard(rc.x, rc.y)) refuse("receiver " + n + " lies within 0.01 m of the source");
    if (r > 1e6) refuse("receiver " + n + " lies more than 1000 km from the source");
  }
}

}  // namespace

std::vector<Result> fields(const Earth& earth_value, const std::vector<Receiver>& receivers) {
  const double freq = earth_value.frequency();
  validate(earth_value.layers(), freq, receivers);
  std::vector<Result> out(receivers.size());
  if (receivers.empty()) return out;
  const LayeredEarth earth(earth_value.layers(), freq);
  const FilterPair& fa = filter_a();
  const FilterPair& fb = filter_b();
  const double target = freq <= 1000.0 ? 1e-6 : 1e-5;  // scaled field error

  // Grid range read by every receiver through either filter.
  std::vector<double> rs(receivers.size());
  bool any_split = false;
  long lo = 0, hi = 0;
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    rs[i] = std::hypot(receivers[i].x, receivers[i].y);
    const long la = first_grid_index(fa.j0, rs[i]), lb = first_grid_index(fb.j0, rs[i]);
    const long ha = la + weights_length(fa.j0), hb = lb + weights_length(fb.j0);
    lo = i == 0 ? std::min(la, lb) : std::min({lo, la, lb});
    hi = i == 0 ? std::max(ha, hb) : std::max({hi, ha, hb});
    any_split = any_split || earth.k0() * rs[i] > split_threshold;
  }

  bool any_plain = false;
  for (double r : rs) any_plain = any_plain || !(earth.k0() * r > split_threshold);
  GridSamples g;
  g.first = lo;
  g.count = static_cast<std::size_t>(hi - lo);
  const std::size_t count = g.count;
  if (any_plain) g.plain.allocate(count * row);
  if (any_split) g.outer.allocate(count * row);
  for (std::size_t j = 0; j < count; ++j) {
    const double k = std::exp(static_cast<double>(lo + static_cast<long>(j)) * grid_step);
    const Kernels f = earth.kernels(k, earth.air_u0(k));
    if (any_plain) fill_row(g.plain.data() + j * row, f, k, 1.0);
    if (any_split) fill_row(g.outer.data() + j * row, f, k, outer_factor(k, earth.k0()));
  }
  // Inner nodes and their kernels: the u panels next to k0 once for every
  // receiver that splits, the k panels beyond per piece (a part of the k range
  // and the number of panels it is cut into), each piece once for all the
  // offset classes that cut its part alike.
  InnerRows u_rows;
  Moments moments;
  struct KSet {
    KPiece piece;
    InnerRows rows;
  };
  struct KClass {
    double offset;
    std::vector<std::size_t> sets;
  };
  std::vector<KSet> sets;
  std::vector<KClass> classes;
  std::vector<std::size_t> class_of(receivers.size(), 0);
  if (any_split) {
    const cplx pole = -earth.y0() * earth.tm_impedance(earth.k0());
    u_rows = inner_rows(nested_u_nodes(earth.k0(), pole), earth);
    int points = 0;
    for (double r : rs)
      if (earth.k0() * r > split_threshold) points = std::max(points, moment_points(0.75 * earth.k0() * r));
    if (points > 0) moments = make_moments(u_rows, earth.k0(), points);
    for (std::size_t i = 0; i < receivers.size(); ++i) {
      if (!(earth.k0() * rs[i] > split_threshold)) continue;
      // nested_class, doubled further beyond 20 km so that a panel spans at
      // most two periods of J(k r) up to 80 km (the class at most 160 km:
      // beyond, the panels' count would grow as r, and the estimate says
      // what the coarser panels cost).
      double c = nested_class(rs[i]);
      while (c < 2.0 * rs[i] && c < 8.0 * design_offset) c *= 2.0;
      std::size_t m = 0;
      while (m < classes.size() && classes[m].offset != c) ++m;
      if (m == classes.size()) {
        KClass kc{c, {}};
        for (const KPiece& piece : nested_k_pieces(earth.k0(), c)) {
          std::size_t s = 0;
          while (s < sets.size() && !(sets[s].piece == piece)) ++s;
          if (s == sets.size()) sets.push_back({piece, inner_rows(nested_k_piece_nodes(earth.k0(), piece), earth)});
          kc.sets.push_back(s);
        }
        classes.push_back(std::move(kc));
      }
      class_of[i] = m;
    }
  }

  for (std::size_t i = 0; i < receivers.size(); ++i) {
    const double r = rs[i];
    const double c = receivers[i].x / r, sn = receivers[i].y / r;
    const bool split = earth.k0() * r > split_threshold;
    Sums sa = filter_sums(g, fa, r, split);
    Sums sb = filter_sums(g, fb, r, split);
    if (split) {
      double_pair acc_a[row / 2], acc_b[row / 2];
      for (std::size_t c = 0; c < row / 2; ++c) acc_a[c] = acc_b[c] = both(0.0);
      const int points = moment_points(0.75 * earth.k0() * r);
      if (points > 0)
        add_moments(acc_a, acc_b, moments, points, r);
      else
        add_inner(acc_a, acc_b, u_rows, r);
      for (std::size_t s : classes[class_of[i]].sets) add_inner(acc_a, acc_b, sets[s].rows, r);
      add_to(sa, acc_a);
      add_to(sb, acc_b);
    }
    // The static part is the same for both evaluations: summed once.
    cplx st0, st1;
    earth.static_transforms(r, st0, st1);
    const auto evaluate = [&](const Sums& ta, const Sums& tb, Result& e) {
      const Pair a = assemble(ta, earth, r, c, sn, st0, st1);
      const Pair b = assemble(tb, earth, r, c, sn, st0, st1);
      e.fields = {a.x, a.y};
      // Twice the difference: the two evaluations are independent and of like
      // accuracy, so their difference alone can fall short of a's error.
      e.error_e = 2.0 * std::max(scaled_difference_e(a.x, b.x), scaled_difference_e(a.y, b.y));
      e.error_h = 2.0 * std::max(scaled_difference_h(a.x, b.x), scaled_difference_h(a.y, b.y));
    };
    const auto worst = [](const Result& e) { return std::max(e.error_e, e.error_h); };
    Result& res = out[i];
    evaluate(sa, sb, res);
    // Where the estimate exceeds ten times the target (the filters' estimate
    // is 10-100 times the error found against the independent reference, see
    // tools/hankel_filter/README.md), the kernels are transformed again
    // without filter and window, by the real-axis quadrature at two rules (the
    // result's and the estimate's); the evaluation with the smaller estimate
    // is returned.  Up to k0 r = 200 (k0 r <= 10.5 at 50 km and 10 kHz), where
    // the direct panels up to 30 k0 number at most 2000.
    if (worst(res) > 10.0 * target && earth.k0() * r <= max_k0_distance) {
      Result q;
      evaluate(outer_quadrature(earth, r, real_axis_fine), outer_quadrature(earth, r, real_axis_coarse), q);
      if (worst(q) < worst(res)) res = q;
    }
    // The part of the error both evaluations share (transform/error_measures.hpp),
    // added after the choice above, which reads the difference alone.
    res.error_e += transform::shared_filter_error;
    res.error_h += transform::shared_filter_error;
  }
  return out;
}

}  // namespace csamt::hankel
