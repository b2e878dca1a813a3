// The reference fields of tests/fixtures/isotropic_reference.txt, an
// independent TE/TM solution (tools/reference_isotropic.py: transmission-line
// recursion and Hankel transforms by Gauss-Legendre panels with Wynn's
// epsilon, self-converged to 1e-10), for the API's tests.  Its models:
//   three_layer      100 ohm m over 500 m, 10 ohm m over 300 m, 500 ohm m
//   resistive_cover  1e4 ohm m over 200 m on 1 ohm m
//   half_space       100 ohm m
// at eight receivers from (10, 1) to (20000, 5000) m and 0.1 mHz .. 10 kHz.
#pragma once

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "csamt1d/csamt1d.hpp"

namespace csamt1d_test {

// The fixture's model of that name.
inline csamt1d::Model reference_model(const std::string& name) {
  if (name == "three_layer") return csamt1d::Model({{0.01, 1.0, 500.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  if (name == "resistive_cover") return csamt1d::Model({{1e-4, 1.0, 200.0}, {1.0, 1.0, 0.0}});
  if (name == "half_space") return csamt1d::Model({{0.01, 1.0, 0.0}});
  throw std::invalid_argument("no reference model " + name);
}

// Ex, Ey, Hx, Hy, Hz of the x-dipole, then of the y-dipole, of model `name`
// at (x, y) m and f Hz; false when the fixture has no such row.
inline bool reference_fields(const std::string& name, double x, double y, double f,
                             std::array<csamt1d::cplx, 10>& out) {
  std::ifstream in(CSAMT_SOURCE_DIR "/tests/fixtures/isotropic_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string model;
    double rx, ry, rf;
    ls >> model >> rx >> ry >> rf;
    if (model != name || rx != x || ry != y || rf != f) continue;
    for (auto& v : out) {
      double re, im;
      ls >> re >> im;
      v = {re, im};
    }
    return true;
  }
  return false;
}

inline bool three_layer_reference(double x, double y, double f, std::array<csamt1d::cplx, 10>& out) {
  return reference_fields("three_layer", x, y, f, out);
}

}  // namespace csamt1d_test
