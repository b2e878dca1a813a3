#include "hankel/grid_filter.hpp"

#include <algorithm>
#include <cmath>

namespace csamt::hankel {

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

long effective_weights(const FilterTable& t, double r, double* out0, double* out1) {
  const Position p = position(t, r);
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

}  // namespace csamt::hankel
