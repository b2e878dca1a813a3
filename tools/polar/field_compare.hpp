// What the polar tool programs share: the ten field components of both
// dipoles in one array, the scaled difference of E or H between two
// evaluations (over the largest |E| or |H| of a dipole of the second, the
// larger of the two dipoles), and a layer model from (sigma, lamda,
// thickness) triples.
#pragma once

#include <algorithm>
#include <array>
#include <complex>
#include <vector>

#include "earth/earth.hpp"
#include "synthesis/fields.hpp"

namespace polar_tools {

using Ten = std::array<std::complex<double>, 10>;

inline Ten ten(const csamt::FieldPair& p) {
  return {p.x.ex, p.x.ey, p.x.hx, p.x.hy, p.x.hz, p.y.ex, p.y.ey, p.y.hx, p.y.hy, p.y.hz};
}

// kind 0: E (components 0, 1 of each dipole); kind 1: H (2, 3, 4).
inline double scaled(const Ten& a, const Ten& b, int kind) {
  double worst = 0.0;
  for (int d = 0; d < 2; ++d) {
    const int lo = 5 * d + (kind == 0 ? 0 : 2), hi = 5 * d + (kind == 0 ? 2 : 5);
    double s = 0.0, e = 0.0;
    for (int c = lo; c < hi; ++c) {
      s = std::max(s, std::abs(b[static_cast<std::size_t>(c)]));
      e = std::max(e, std::abs(a[static_cast<std::size_t>(c)] - b[static_cast<std::size_t>(c)]));
    }
    worst = std::max(worst, e / s);
  }
  return worst;
}

using Layers = std::vector<std::array<double, 3>>;  // sigma (S/m), lamda, thickness (m)

inline std::vector<csamt::Layer> layer_model(const Layers& layers) {
  std::vector<csamt::Layer> m;
  for (const auto& l : layers) m.push_back({l[0], l[1], l[2]});
  return m;
}

}  // namespace polar_tools
