// Accuracy of the Hankel path against the independent isotropic reference
// (tools/hankel_filter/reference_fields.txt, written by
// make_reference_fields.sh from tools/reference_isotropic.py): per earth,
// frequency and receiver the scaled errors of E and H (the largest difference
// of a component over the largest |E|, |H| of the same dipole, the larger of
// the two dipoles) beside the estimates the path returns.  A row is marked
// "over" where the error passes the target (1e-6 up to 1 kHz, 1e-5 above) and
// "above estimate" where the estimate falls short of the error.
//
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -ffp-contract=off -Isrc -Iinclude tools/hankel_filter/reference_table.cpp
//     build/libcsamt1d.a -o build/hankel_reference_table
//   build/hankel_reference_table > tools/hankel_filter/reference_table.out
#include <algorithm>
#include <complex>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hankel/hankel.hpp"

namespace hk = csamt::hankel;

namespace {

const std::map<std::string, std::vector<hk::Layer>>& earths() {
  static const std::map<std::string, std::vector<hk::Layer>> m = {
      {"three_layer", {{0.01, 500}, {0.1, 300}, {0.002, 0}}},
      {"resistive_cover", {{1e-4, 50}, {1.0, 0}}},
      {"conductive_cover", {{0.5, 20}, {1e-3, 0}}},
      {"half_space", {{0.01, 0}}}};
  return m;
}

struct Row {
  std::string model;
  double x, y, freq;
  std::complex<double> v[10];
};

double scaled(const std::complex<double>* a, const std::complex<double>* ref, int lo, int hi) {
  double d = 0.0, s = 0.0;
  for (int i = lo; i < hi; ++i) {
    d = std::max(d, std::abs(a[i] - ref[i]));
    s = std::max(s, std::abs(ref[i]));
  }
  return d / s;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : "tools/hankel_filter/reference_fields.txt";
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    return 1;
  }
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    Row r;
    ls >> r.model >> r.x >> r.y >> r.freq;
    for (auto& v : r.v) {
      double re, im;
      ls >> re >> im;
      v = {re, im};
    }
    if (ls) rows.push_back(r);
  }
  std::printf("%-16s %8s %14s %8s %8s %8s %8s\n", "earth", "f (Hz)", "receiver (m)", "E error", "E est", "H error",
              "H est");
  int over = 0, short_estimate = 0;
  for (const Row& r : rows) {
    const hk::Result res = hk::fields(earths().at(r.model), r.freq, {{r.x, r.y}})[0];
    const hk::DipoleFields& a = res.x_dipole;
    const hk::DipoleFields& b = res.y_dipole;
    const std::complex<double> v[10] = {a.ex, a.ey, a.hx, a.hy, a.hz, b.ex, b.ey, b.hx, b.hy, b.hz};
    const double e = std::max(scaled(v, r.v, 0, 2), scaled(v + 5, r.v + 5, 0, 2));
    const double h = std::max(scaled(v, r.v, 2, 5), scaled(v + 5, r.v + 5, 2, 5));
    const double target = r.freq <= 1000.0 ? 1e-6 : 1e-5;
    const bool is_over = e > target || h > target;
    const bool is_short = e > res.error_e || h > res.error_h;
    over += is_over;
    short_estimate += is_short;
    char at[32];
    std::snprintf(at, sizeof at, "(%g,%g)", r.x, r.y);
    std::printf("%-16s %8g %14s %8.1e %8.1e %8.1e %8.1e%s%s\n", r.model.c_str(), r.freq, at, e, res.error_e, h,
                res.error_h, is_over ? "  over" : "", is_short ? "  above estimate" : "");
  }
  std::printf("%zu rows, %d over the target, %d above the estimate\n", rows.size(), over, short_estimate);
}
