// Zxy of the example model at csamt1d's point and first frequency, in full precision,
// by csamt1d's own grid integration (its numbers bit for bit); then the
// library's version number and the one its CMake package states.
#include <cstdio>

#include "csamt1d/csamt1d.hpp"

int main() {
  const csamt1d::Model model({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}});
  const csamt1d::Response r =
      csamt1d::evaluate(model, 1000.0, 1000.0, 10000.0, nullptr, csamt1d::Integration::grid);
  std::printf("Zxy %.17g %.17g\n", r.tensor.zxy.real(), r.tensor.zxy.imag());
  std::printf("version %s, package %s\n", csamt1d::version(), CSAMT1D_PACKAGE_VERSION);
}
