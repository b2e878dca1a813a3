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
  // W_n = sum_a L_a w_(n-a), accumulated a = 0, 1, ..., 11 for every n (the
  // same order of additions as a dot product per n, so the same bits), the
  // loop over n innermost and contiguous so that it vectorises.
  w.j0.assign(len, 0.0);
  w.j1.assign(len, 0.0);
  double* out0 = w.j0.data();
  double* out1 = w.j1.data();
  for (int a = 0; a < lagrange_taps; ++a) {
    const double l = lq[a];
    // n - a runs over the table: n from a to a + t.n - 1.
    double* o0 = out0 + a;
    double* o1 = out1 + a;
    for (int i = 0; i < t.n; ++i) {
      o0[i] += l * t.j0[i];
      o1[i] += l * t.j1[i];
    }
  }
  return w;
}

}  // namespace csamt::hankel
