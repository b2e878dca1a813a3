// One call of the polar path at its defaults (polar::options_for) for one
// receiver, timed: the cost of a far receiver, which takes the real-axis
// quadrature (J_0 .. J_N at every node).  Earths: 0 the lamda 6 cover of the
// sweep (0.01 S/m, 200 m, over 0.1 S/m, 300 m, over 0.002 S/m; M 60 N 120),
// 1 the 1e-5 S/m lamda 1/10 cover on 1 S/m (M 136 N 272), 2 the example
// (lamda 1.5 middle layer; M 32 N 64).  Prints the directions and orders,
// the seconds of the call and Ex of the x-directed dipole.
//   far_receiver_cost EARTH FREQUENCY X Y [REPEATS]
// Side by side with a base revision: tools/polar/far_receiver_cost.sh BASE_REV.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "earth/earth.hpp"
#include "polar/polar.hpp"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  const int which = std::atoi(argv[1]);
  const double f = std::atof(argv[2]), x = std::atof(argv[3]), y = std::atof(argv[4]);
  const int repeats = argc > 5 ? std::atoi(argv[5]) : 1;
  const std::vector<std::vector<csamt::Layer>> earths = {
      {{0.01, 6.0, 200.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}},
      {{1e-5, 0.1, 200.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}},
      {{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}}};
  const csamt::Earth earth(earths.at(static_cast<std::size_t>(which)), f);
  const csamt::polar::Options o = csamt::polar::options_for(earth);
  double best = 1e300;
  std::vector<csamt::polar::Result> r;
  for (int k = 0; k < repeats; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    r = csamt::polar::fields(earth, {{x, y}});
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (s < best) best = s;
  }
  std::printf("M %d N %d seconds %.3f ex %.17g %.17g\n", o.directions, o.orders, best, r[0].fields.x.ex.real(),
              r[0].fields.x.ex.imag());
}
