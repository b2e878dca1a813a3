// The Hankel path's fields and its own error estimates against both isotropic
// references (the fixture of tools/reference_isotropic.py and the cases of
// tools/hankel_filter/reference.py), per case class: the largest scaled error
// of E and H, the largest estimate, and the receivers whose error exceeds the
// estimate by more than 2e-9 (the references' own floor).  Linked by
// filter_family_estimates.py against a copy of src/hankel/fields.cpp whose
// J0/J1 filters are either family (see there); alone it measures the path as
// it is.  Build line: filter_family_estimates.py.
#include <algorithm>
#include <array>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hankel/hankel.hpp"
#include "reference_cases.hpp"
#include "transform/error_measures.hpp"

namespace {

namespace hk = csamt::hankel;
namespace tr = csamt::transform;

struct Pair {
  hk::DipoleFields x, y;
};

std::vector<csamt::Layer> model(const std::string& m) {
  if (m == "three_layer_fixture" || m == "three_layer") return {{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}};
  if (m == "resistive_cover_fixture") return {{1e-4, 1, 200}, {1.0, 1, 0}};
  if (m == "half_space_fixture") return {{0.01, 1, 0}};
  if (m == "resistive_cover") return {{1e-4, 1, 50}, {1.0, 1, 0}};
  return {{0.1, 1, 20}, {1e-5, 1, 0}};  // conductive_cover
}

struct Case {
  std::string model;
  double freq, x, y;
  Pair ref;
};

hk::DipoleFields dipole(const double* v) {
  return {{v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]}, {v[6], v[7]}, {v[8], v[9]}};
}

std::vector<Case> cases() {
  std::vector<Case> out;
  std::ifstream in("tests/fixtures/isotropic_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream s(line);
    Case c;
    double v[20];
    s >> c.model >> c.x >> c.y >> c.freq;
    for (double& d : v) s >> d;
    if (!s) continue;
    c.model += "_fixture";
    c.ref = {dipole(v), dipole(v + 10)};
    out.push_back(c);
  }
  for (const reference::Case& rc : reference::cases) {
    Case c{rc.model, rc.freq, rc.x, rc.y, {}};
    c.ref.x = {rc.x_dipole[0], rc.x_dipole[1], rc.x_dipole[2], rc.x_dipole[3], rc.x_dipole[4]};
    c.ref.y = {rc.y_dipole[0], rc.y_dipole[1], rc.y_dipole[2], rc.y_dipole[3], rc.y_dipole[4]};
    out.push_back(c);
  }
  return out;
}

}  // namespace

int main() {
  std::map<std::string, std::array<double, 5>> classes;
  std::vector<std::string> order;
  for (const Case& c : cases()) {
    const hk::Result r = hk::fields(csamt::Earth(model(c.model), c.freq), {{c.x, c.y}})[0];
    const Pair v{r.fields.x, r.fields.y};
    const double e = tr::scaled_difference_e_both(c.ref, v), h = tr::scaled_difference_h_both(c.ref, v);
    char key[96];
    std::snprintf(key, sizeof key, "%-24s %7g", c.model.c_str(), c.freq);
    if (!classes.count(key)) {
      order.push_back(key);
      classes[key] = {0, 0, 0, 0, 0};
    }
    std::array<double, 5>& a = classes[key];
    a[0] = std::max(a[0], e);
    a[1] = std::max(a[1], h);
    a[2] = std::max(a[2], r.error_e);
    a[3] = std::max(a[3], r.error_h);
    if (e > r.error_e + 2e-9 || h > r.error_h + 2e-9) a[4] += 1;
  }
  for (const std::string& k : order) {
    const std::array<double, 5>& a = classes[k];
    std::printf("%s %9.2e %9.2e %9.2e %9.2e %3g\n", k.c_str(), a[0], a[1], a[2], a[3], a[4]);
  }
}
