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

Position position(const DigitalFilter& f, double r) {
  const double tau = (f.x0 - std::log(r)) / grid_step;
  const double m = std::floor(tau);
  return {static_cast<long>(m), tau - m};
}

}  // namespace

int weights_length(const DigitalFilter& f) { return f.n + lagrange_taps - 1; }

long first_grid_index(const DigitalFilter& f, double r) { return position(f, r).m + q_first; }

namespace {

// The effective weights at fractional lag s, relative to the first grid index
// m + q_first (any real s: the weights are polynomials of degree 11 in s).
void weights_at_lag(const DigitalFilter& f, double s, double* out) {
  // Lagrange weights at s for the nodes q = -5 .. 6: L_a = prod_(b != a)
  // (s - q_b) / D_a with D_a = prod_(b != a) (q_a - q_b), an integer (at most
  // 11!, exact in a double), so one division per node.
  double lq[lagrange_taps];
  for (int a = 0; a < lagrange_taps; ++a) {
    double num = 1.0;
    for (int b = 0; b < lagrange_taps; ++b)
      if (b != a) num *= s - static_cast<double>(q_first + b);
    lq[a] = num / lagrange_denominators.d[a];
  }
  const std::size_t len = static_cast<std::size_t>(weights_length(f));
  // W_n = sum_a L_a w_(n-a) over the taps a with 0 <= n - a < f.n, accumulated
  // a = 0, 1, ..., 11 from 0 for every n (a fixed order, so the weights of an
  // offset are the same bits whatever else is computed).  Each W_n is formed in
  // registers and stored once: in the interior (11 <= n < f.n) all twelve taps
  // are present and the loop over n vectorises.
  const long taps = lagrange_taps, fn = f.n;
  const auto edge = [&](long n) {
    double acc = 0.0;
    for (long a = 0; a < taps; ++a) {
      const long i = n - a;
      if (i < 0 || i >= fn) continue;
      acc += lq[a] * f.w[i];
    }
    out[n] = acc;
  };
  const long interior_end = std::max(taps - 1, fn);
  for (long n = 0; n < std::min(taps - 1, static_cast<long>(len)); ++n) edge(n);
  for (long n = taps - 1; n < fn; ++n) {
    const double* p = f.w + (n - (taps - 1));
    double acc = 0.0;
    for (int a = 0; a < lagrange_taps; ++a) acc += lq[a] * p[lagrange_taps - 1 - a];
    out[n] = acc;
  }
  for (long n = interior_end; n < static_cast<long>(len); ++n) edge(n);
}

// W_n(s) of a pair at the lags s_j = j / lag_steps, j = -1 .. lag_steps + 1:
// row j + 1 holds the pairs (order 0, order 1) of weight n = 0 .. len - 1.
struct LagTable {
  std::size_t len;
  std::vector<double> w;
};

LagTable make_lag_table(const FilterPair& t) {
  LagTable lt;
  lt.len = static_cast<std::size_t>(weights_length(t.j0));
  lt.w.resize(static_cast<std::size_t>(lag_steps + 3) * 2 * lt.len);
  std::vector<double> w0(lt.len), w1(lt.len);
  for (int j = -1; j <= lag_steps + 1; ++j) {
    const double s = static_cast<double>(j) / lag_steps;
    weights_at_lag(t.j0, s, w0.data());
    weights_at_lag(t.j1, s, w1.data());
    double* row = lt.w.data() + static_cast<std::size_t>(j + 1) * 2 * lt.len;
    for (std::size_t n = 0; n < lt.len; ++n) {
      row[2 * n] = w0[n];
      row[2 * n + 1] = w1[n];
    }
  }
  return lt;
}

}  // namespace

OffsetWeights offset_weights(const DigitalFilter& f, double r) {
  const Position p = position(f, r);
  OffsetWeights w;
  w.first = p.m + q_first;
  w.inv_r = 1.0 / r;
  w.w.resize(static_cast<std::size_t>(weights_length(f)));
  weights_at_lag(f, p.s, w.w.data());
  return w;
}

LagView lag_view(const FilterPair& t, double r) {
  static const LagTable a = make_lag_table(filter_a());
  static const LagTable b = make_lag_table(filter_b());
  const LagTable* lt = &t == &filter_a() ? &a : &t == &filter_b() ? &b : nullptr;
  if (lt == nullptr) throw std::invalid_argument("transform::lag_view: a table without tabulated lags");
  const Position p = position(t.j0, r);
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

}  // namespace csamt::transform
