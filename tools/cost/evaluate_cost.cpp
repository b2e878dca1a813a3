// One public-API evaluate(model, receivers, f) call, for instruction counts of two
// builds side by side: evaluate_cost EARTH F RECEIVERS (EARTH 0: the example,
// 100 ohm m 500 m / 10 ohm m lamda 1.5 300 m / 500 ohm m; 1: a 200 m lamda 6
// cover, 0.01 S/m over 0.1 S/m 300 m over 0.002 S/m; RECEIVERS 1: (1000, 500) m,
// 50: (1000, 500) .. (1000, 5000) m).  Prints the path taken, Ex of the
// x-dipole at the first receiver and its estimate.  Built against any
// release of the library (the public header only); tools/cost/compare.sh runs it.
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "csamt1d/csamt1d.hpp"
int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const int e = std::atoi(argv[1]);
  const double f = std::atof(argv[2]);
  const int count = std::atoi(argv[3]);
  const csamt1d::Model m = e == 0 ? csamt1d::Model({{0.01, 1.0, 500.0}, {0.1, 1.5, 300.0}, {0.002, 1.0, 0.0}})
                                  : csamt1d::Model({{0.01, 6.0, 200.0}, {0.1, 1.0, 300.0}, {0.002, 1.0, 0.0}});
  std::vector<csamt1d::Point> rx;
  if (count == 1) rx.push_back({1000.0, 500.0});
  else for (int i = 0; i < count; ++i) rx.push_back({1000.0, 500.0 + 4500.0 * i / (count - 1)});
  const auto r = csamt1d::evaluate(m, rx, f);
  std::printf("%s %.17g %g\n", csamt1d::integration_name(r[0].integration), r[0].fields.x.ex.real(), r[0].field_errors.x.ex);
}
