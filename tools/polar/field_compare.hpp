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
#include "transform/error_measures.hpp"

namespace polar_tools {

using Ten = std::array<std::complex<double>, 10>;

inline Ten ten(const csamt::Fields& p) {
  return {p.x.ex, p.x.ey, p.x.hx, p.x.hy, p.x.hz, p.y.ex, p.y.ey, p.y.hx, p.y.hy, p.y.hz};
}

// One dipole of a Ten (d = 0: the x-directed, 1: the y-directed).
struct Dipole {
  std::complex<double> ex, ey, hx, hy, hz;
};
inline Dipole dipole(const Ten& t, int d) {
  const std::size_t o = 5 * static_cast<std::size_t>(d);
  return {t[o], t[o + 1], t[o + 2], t[o + 3], t[o + 4]};
}

// The scaled difference of a from b (transform/error_measures.hpp, over the
// largest field of b), the larger of the two dipoles; kind 0: E, 1: H.
inline double scaled(const Ten& a, const Ten& b, int kind) {
  double worst = 0.0;
  for (int d = 0; d < 2; ++d) {
    const Dipole da = dipole(a, d), db = dipole(b, d);
    worst = std::max(worst, kind == 0 ? csamt::transform::scaled_difference_e(db, da)
                                      : csamt::transform::scaled_difference_h(db, da));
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
