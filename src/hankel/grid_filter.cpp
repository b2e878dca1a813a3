#include "hankel/grid_filter.hpp"

#include <cmath>

namespace csamt::hankel {

namespace {

constexpr int q_first = 1 - lagrange_taps / 2;  // -5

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

OffsetWeights offset_weights(const FilterTable& t, double r) {
  const Position p = position(t, r);
  // Lagrange weights at s for the nodes q = -5 .. 6.
  double lq[lagrange_taps];
  for (int a = 0; a < lagrange_taps; ++a) {
    double l = 1.0;
    const double qa = q_first + a;
    for (int b = 0; b < lagrange_taps; ++b) {
      if (b == a) continue;
      const double qb = q_first + b;
      l *= (p.s - qb) / (qa - qb);
    }
    lq[a] = l;
  }
  OffsetWeights w;
  w.first = p.m + q_first;
  w.inv_r = 1.0 / r;
  const std::size_t len = static_cast<std::size_t>(weights_length(t));
  // W_n = sum_a L_a w_(n-a): a 12-term dot product per effective weight, the
  // Lagrange weights held in registers; bounds only for the first and last 11.
  w.j0.resize(len);
  w.j1.resize(len);
  const int n_out = static_cast<int>(len);
  for (int n = 0; n < n_out; ++n) {
    double s0 = 0.0, s1 = 0.0;
    if (n >= lagrange_taps - 1 && n < t.n) {
      const double* p0 = t.j0 + n;
      const double* p1 = t.j1 + n;
      for (int a = 0; a < lagrange_taps; ++a) {
        s0 += lq[a] * p0[-a];
        s1 += lq[a] * p1[-a];
      }
    } else {
      for (int a = 0; a < lagrange_taps; ++a) {
        const int i = n - a;
        if (i < 0 || i >= t.n) continue;
        s0 += lq[a] * t.j0[i];
        s1 += lq[a] * t.j1[i];
      }
    }
    w.j0[static_cast<std::size_t>(n)] = s0;
    w.j1[static_cast<std::size_t>(n)] = s1;
  }
  return w;
}

}  // namespace csamt::hankel
