#include "transform/grid_filter.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace csamt::transform {

namespace {

constexpr int q_first = 1 - lagrange_taps / 2;  // -5

struct Denominators {
  double d[lagrange_taps];
};
constexpr Denominators make_denominators() {
  Denominators r{};
  for (int a = 0; a < lagrange_taps; ++a) {
    double d = 1.0;
    for (int b = 0; b < lagrange_taps; ++b)
      if (b != a) d *= static_cast<double>(a - b);
    r.d[a] = d;
  }
  return r;
}
constexpr Denominators lagrange_denominators = make_denominators();

struct Position {
  long m;
  double s;
};

Position position(const FilterTable& t, double r) {
  const double tau = (t.x0 - std::log(r)) / grid_step;
  const double m = std::floor(tau);
  return {static_cast<long>(m), tau - m};
}

}  // namespace

int weights_length(const FilterTable& t) { return t.n + lagrange_taps - 1; }

long first_grid_index(const FilterTable& t, double r) { return position(t, r).m + q_first; }

namespace {

// The effective weights at fractional lag s, relative to the first grid index
// m + q_first (any real s: the weights are polynomials of degree 11 in s).
void weights_at_lag(const FilterTable& t, double s, double* out0, double* out1) {
  const Position p{0, s};
  // Lagrange weights at s for the nodes q = -5 .. 6: L_a = prod_(b != a)
  // (s - q_b) / D_a with D_a = prod_(b != a) (q_a - q_b), an integer (at most
  // 11!, exact in a double), so one division per node.
  double lq[lagrange_taps];
  for (int a = 0; a < lagrange_taps; ++a) {
    double num = 1.0;
    for (int b = 0; b < lagrange_taps; ++b)
      if (b != a) num *= p.s - static_cast<double>(q_first + b);
    lq[a] = num / lagrange_denominators.d[a];
  }
  const std::size_t len = static_cast<std::size_t>(weights_length(t));
  // W_n = sum_a L_a w_(n-a) over the taps a with 0 <= n - a < t.n, accumulated
  // a = 0, 1, ..., 11 from 0 for every n (a fixed order, so the weights of an
  // offset are the same bits whatever else is computed).  Each W_n is formed in
  // registers and stored once: in the interior (11 <= n < t.n) all twelve taps
  // are present and the loop over n vectorises.
  const long taps = lagrange_taps, tn = t.n;
  const auto edge = [&](long n) {
    double s0 = 0.0, s1 = 0.0;
    for (long a = 0; a < taps; ++a) {
      const long i = n - a;
      if (i < 0 || i >= tn) continue;
      s0 += lq[a] * t.j0[i];
      s1 += lq[a] * t.j1[i];
    }
    out0[n] = s0;
    out1[n] = s1;
  };
  const long interior_end = std::max(taps - 1, tn);
  for (long n = 0; n < std::min(taps - 1, static_cast<long>(len)); ++n) edge(n);
  for (long n = taps - 1; n < tn; ++n) {
    const double* p0 = t.j0 + (n - (taps - 1));
    const double* p1 = t.j1 + (n - (taps - 1));
    double s0 = 0.0, s1 = 0.0;
    for (int a = 0; a < lagrange_taps; ++a) {
      s0 += lq[a] * p0[lagrange_taps - 1 - a];
      s1 += lq[a] * p1[lagrange_taps - 1 - a];
    }
    out0[n] = s0;
    out1[n] = s1;
  }
  for (long n = interior_end; n < static_cast<long>(len); ++n) edge(n);
}

// W_n(s) of a table at the lags s_j = j / lag_steps, j = -1 .. lag_steps + 1:
// row j + 1 holds the pairs (order 0, order 1) of weight n = 0 .. len - 1.
struct LagTable {
  std::size_t len;
  std::vector<double> w;
};

LagTable make_lag_table(const FilterTable& t) {
  LagTable lt;
  lt.len = static_cast<std::size_t>(weights_length(t));
  lt.w.resize(static_cast<std::size_t>(lag_steps + 3) * 2 * lt.len);
  std::vector<double> w0(lt.len), w1(lt.len);
  for (int j = -1; j <= lag_steps + 1; ++j) {
    weights_at_lag(t, static_cast<double>(j) / lag_steps, w0.data(), w1.data());
    double* row = lt.w.data() + static_cast<std::size_t>(j + 1) * 2 * lt.len;
    for (std::size_t n = 0; n < lt.len; ++n) {
      row[2 * n] = w0[n];
      row[2 * n + 1] = w1[n];
    }
  }
  return lt;
}

}  // namespace

long effective_weights(const FilterTable& t, double r, double* out0, double* out1) {
  const Position p = position(t, r);
  weights_at_lag(t, p.s, out0, out1);
  return p.m + q_first;
}

OffsetWeights offset_weights(const FilterTable& t, double r) {
  OffsetWeights w;
  w.inv_r = 1.0 / r;
  const std::size_t len = static_cast<std::size_t>(weights_length(t));
  w.j0.resize(len);
  w.j1.resize(len);
  w.first = effective_weights(t, r, w.j0.data(), w.j1.data());
  return w;
}

LagView lag_view(const FilterTable& t, double r) {
  static const LagTable a = make_lag_table(filter_a());
  static const LagTable b = make_lag_table(filter_b());
  const LagTable* lt = &t == &filter_a() ? &a : &t == &filter_b() ? &b : nullptr;
  if (lt == nullptr) throw std::invalid_argument("transform::lag_view: a table without tabulated lags");
  const Position p = position(t, r);
  // Cubic Lagrange interpolation in s between the tabulated lags j - 1 .. j + 2
  // around s = (j + f) / lag_steps, 0 <= f < 1.
  const double u = p.s * lag_steps;
  const int j = std::min(static_cast<int>(u), lag_steps - 1);
  const double f = u - j;
  LagView v;
  v.first = p.m + q_first;
  v.len = lt->len;
  v.l[0] = -f * (f - 1.0) * (f - 2.0) / 6.0;
  v.l[1] = (f + 1.0) * (f - 1.0) * (f - 2.0) / 2.0;
  v.l[2] = -(f + 1.0) * f * (f - 2.0) / 2.0;
  v.l[3] = (f + 1.0) * f * (f - 1.0) / 6.0;
  const std::size_t stride = 2 * lt->len;
  for (int q = 0; q < 4; ++q) v.rows[q] = lt->w.data() + static_cast<std::size_t>(j + q) * stride;  // lag j - 1 + q
  return v;
}

long interpolated_weights(const FilterTable& t, double r, double* out0, double* out1) {
  const LagView v = lag_view(t, r);
  for (std::size_t n = 0; n < v.len; ++n) {
    out0[n] = v.weight(n, 0);
    out1[n] = v.weight(n, 1);
  }
  return v.first;
}

}  // namespace csamt::transform
