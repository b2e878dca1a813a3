// The automatic choice, the polar path and the grid against the independent
// isotropic reference fields (tests/fixtures/isotropic_reference.txt, written
// by tools/make_isotropic_fixture.sh from tools/reference_isotropic.py): per
// model, receiver and frequency the scaled errors of E and H (over the largest
// |E| or |H| of a dipole of the reference, the larger of the two dipoles) and
// the estimates of the path (the largest bound of a component over the same
// scale), then the worst per band (up to 1 kHz, above).  The grid has no
// estimate.
//
// Usage: build/accuracy_table [FIXTURE] > tools/accuracy_table.out
#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "api/isotropic_reference.hpp"
#include "csamt1d/csamt1d.hpp"
#include "tools/polar/field_compare.hpp"

namespace {

using polar_tools::Ten;

Ten ten(const csamt1d::Fields& f) {
  return {f.x.ex, f.x.ey, f.x.hx, f.x.hy, f.x.hz, f.y.ex, f.y.ey, f.y.hx, f.y.hy, f.y.hz};
}

// The largest estimate of kind 0 (E) or 1 (H) over the reference's scale of
// its dipole.
double scaled_estimate(const csamt1d::FieldErrors& e, const Ten& ref, int kind) {
  const std::array<double, 10> b = {e.x.ex, e.x.ey, e.x.hx, e.x.hy, e.x.hz, e.y.ex, e.y.ey, e.y.hx, e.y.hy, e.y.hz};
  double worst = 0.0;
  for (std::size_t d = 0; d < 10; d += 5) {
    const std::size_t lo = d + (kind == 0 ? 0 : 2), hi = d + (kind == 0 ? 2 : 5);
    double s = 0.0, m = 0.0;
    for (std::size_t c = lo; c < hi; ++c) {
      s = std::max(s, std::abs(ref[c]));
      m = std::max(m, b[c]);
    }
    worst = std::max(worst, m / s);
  }
  return worst;
}

struct Worst {
  double auto_e = 0, auto_e_est = 0, auto_h = 0, auto_h_est = 0, polar_e = 0, polar_e_est = 0, grid_e = 0;
  int rows = 0, bounded = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string path = argc > 1 ? argv[1] : CSAMT_SOURCE_DIR "/tests/fixtures/isotropic_reference.txt";
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "accuracy_table: cannot open %s\n", path.c_str());
    return 1;
  }
  std::printf("%-16s %8s %8s %8s | %-6s %-8s %-8s %-8s %-8s | %-8s %-8s | %-8s\n", "model", "x", "y", "freq", "auto",
              "E err", "E est", "H err", "H est", "polar E", "est", "grid E");
  Worst low, high;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream ls(line);
    std::string name;
    double x, y, f;
    ls >> name >> x >> y >> f;
    Ten ref{};
    for (auto& v : ref) {
      double re, im;
      ls >> re >> im;
      v = {re, im};
    }
    const csamt1d::Model m = csamt1d_test::reference_model(name);
    const csamt1d::Response a = csamt1d::evaluate(m, x, y, f);
    const csamt1d::Response p = csamt1d::evaluate(m, x, y, f, nullptr, csamt1d::Integration::polar);
    const csamt1d::Response g = csamt1d::evaluate(m, x, y, f, nullptr, csamt1d::Integration::grid);
    const double ae = polar_tools::scaled(ten(a.fields), ref, 0), ah = polar_tools::scaled(ten(a.fields), ref, 1);
    const double aee = scaled_estimate(a.field_errors, ref, 0), ahe = scaled_estimate(a.field_errors, ref, 1);
    const double pe = polar_tools::scaled(ten(p.fields), ref, 0), pee = scaled_estimate(p.field_errors, ref, 0);
    const double ge = polar_tools::scaled(ten(g.fields), ref, 0);
    std::printf("%-16s %8g %8g %8g | %-6s %.1e  %.1e  %.1e  %.1e  | %.1e  %.1e  | %.1e\n", name.c_str(), x, y, f,
                csamt1d::integration_name(a.integration), ae, aee, ah, ahe, pe, pee, ge);
    Worst& w = f <= 1000.0 ? low : high;
    w.auto_e = std::max(w.auto_e, ae);
    w.auto_e_est = std::max(w.auto_e_est, aee);
    w.auto_h = std::max(w.auto_h, ah);
    w.auto_h_est = std::max(w.auto_h_est, ahe);
    w.polar_e = std::max(w.polar_e, pe);
    w.polar_e_est = std::max(w.polar_e_est, pee);
    w.grid_e = std::max(w.grid_e, ge);
    w.rows += 1;
    // The reference is converged to 1e-10: an error below that is bounded.
    w.bounded += (ae <= aee || ae < 1e-10) && (ah <= ahe || ah < 1e-10) && (pe <= pee || pe < 1e-10);
  }
  for (const Worst* w : {&low, &high}) {
    std::printf("worst %s: auto E %.1e (est %.1e) H %.1e (est %.1e); polar E %.1e (est %.1e); grid E %.1e; "
                "%d of %d rows within the estimates\n",
                w == &low ? "<= 1 kHz" : " > 1 kHz", w->auto_e, w->auto_e_est, w->auto_h, w->auto_h_est, w->polar_e,
                w->polar_e_est, w->grid_e, w->bounded, w->rows);
  }
  return 0;
}
