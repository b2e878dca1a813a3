// The reference fields of tests/accurate/fixtures/isotropic_reference.txt (an
// independent TE/TM solution, tools/reference_isotropic.py) for the
// three-layer model at one receiver and frequency, for the API's tests.
#pragma once

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "csamt1d/csamt1d.hpp"

namespace csamt1d_test {

// Ex, Ey, Hx, Hy, Hz of the x-dipole, then of the y-dipole; false when the
// fixture has no such row.
inline bool three_layer_reference(double x, double y, double f, std::array<csamt1d::cplx, 10>& out) {
  std::ifstream in(CSAMT_SOURCE_DIR "/tests/accurate/fixtures/isotropic_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    double rx, ry, rf;
    ls >> name >> rx >> ry >> rf;
    if (name != "three_layer" || rx != x || ry != y || rf != f) continue;
    for (auto& v : out) {
      double re, im;
      ls >> re >> im;
      v = {re, im};
    }
    return true;
  }
  return false;
}

}  // namespace csamt1d_test
