// Accuracy of the grounded-wire quadrature: for a 2 km wire and receivers from
// 1 m to 10 km away (broadside, end-on, oblique, beyond the ends) over a
// uniform half-space at frequencies whose skin depth runs from 16 m to 16 km,
// the wire integral with the default rule against a reference with a far
// tighter tolerance and finer panels.  The field is the quasi-static
// half-space closed form (tests/sources/halfspace_dipole.hpp), which has the
// singularity structure of every surface dipole field.  Prints one row per
// case: points used, predicted and actual relative error of E and H.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "sources/halfspace_dipole.hpp"
#include "sources/source_field.hpp"

namespace {

double rel(const csamt1d::DipoleFields& a, const csamt1d::DipoleFields& b, bool electric) {
  auto n2 = [](std::complex<double> z) { return std::norm(z); };
  if (electric) {
    return std::sqrt((n2(a.ex - b.ex) + n2(a.ey - b.ey)) / (n2(b.ex) + n2(b.ey)));
  }
  return std::sqrt((n2(a.hx - b.hx) + n2(a.hy - b.hy) + n2(a.hz - b.hz)) / (n2(b.hx) + n2(b.hy) + n2(b.hz)));
}

}  // namespace

int main() {
  using namespace csamt::sources;
  const GroundedWire wire{-1000.0, 0.0, 1000.0, 0.0, 1.0};
  struct Place {
    const char* name;
    double x, y;
  };
  const Place places[] = {
      {"broadside 1 m", 0.0, 1.0},         {"broadside 10 m", 0.0, 10.0},     {"broadside 100 m", 0.0, 100.0},
      {"broadside 1 km", 0.0, 1000.0},     {"broadside 3 km", 0.0, 3000.0},   {"broadside 10 km", 0.0, 10000.0},
      {"over end 10 m", 1000.0, 10.0},     {"over end 1 km", 1000.0, 1000.0}, {"end-on 10 m", 1010.0, 0.0},
      {"end-on 3 km", 4000.0, 0.0},        {"oblique 5 km", 3000.0, 4000.0},  {"near line 0.5 m", 400.0, 0.5},
      {"beyond end 100 m", 1300.0, 100.0}, {"oblique 7 km", -5000.0, 5000.0},
  };
  const double freqs[] = {0.1, 10.0, 1000.0, 10000.0};
  WireQuadrature reference;
  reference.rel_tol = 1e-14;
  reference.panel_min_rho = 8.0;
  for (double tol : {1e-5, 1e-6}) {
    WireQuadrature def;
    def.rel_tol = tol;
    std::printf("%-18s %9s %6s %10s %10s %10s %10s %10s\n", "receiver", "f (Hz)", "points", "predicted", "err E",
                "err H", "cancel", "ref pts");
    double worst = 0.0, worst_pred = 0.0;
    std::size_t total = 0;
    for (const Place& p : places) {
      for (double f : freqs) {
        csamt_test::HalfSpaceDipole hs{0.01, f};
        const UnitDipoleFields unit = [&hs](double dx, double dy) { return hs(dx, dy); };
        WireQuadrature rule = def, ref_rule = reference;
        rule.skin_depth = ref_rule.skin_depth = std::sqrt(2.0 / (2.0 * csamt1d::pi * f * csamt1d::mu0 * 0.01));
        ref_rule.skin_depth *= 0.25;
        const SourceField got = source_field(wire, p.x, p.y, unit, rule);
        const SourceField ref = source_field(wire, p.x, p.y, unit, ref_rule);
        const double ee = rel(got.f, ref.f, true), eh = rel(got.f, ref.f, false);
        worst = std::max({worst, ee / def.rel_tol, eh / def.rel_tol});
        worst_pred = std::max(worst_pred, std::max(ee, eh) / got.quadrature_error);
        total += got.evaluations;
        std::printf("%-18s %9g %6zu %10.2e %10.2e %10.2e %10.2e %10zu\n", p.name, f, got.evaluations,
                    got.quadrature_error, ee, eh, got.cancellation, ref.evaluations);
      }
    }
    std::printf(
        "requested relative accuracy %.0e; worst actual / requested = %.3f; worst actual / predicted = %.3f; "
        "%zu dipole evaluations\n\n",
        def.rel_tol, worst, worst_pred, total);
  }
  return 0;
}
