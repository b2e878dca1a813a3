// Agreement of the two independent integrations on isotropic earths: the
// accurate 2-D wavenumber integration (cosine/sine filters, polar branch
// window) against the Hankel path (J0/J1 filters of the TE/TM responses,
// Gauss-Legendre branch panels), both through the library API.  Per model and
// frequency, the largest scaled difference over the receivers (E over the
// largest |E| of its dipole, H over the largest |H|, Z over max |Z|, A and B
// over max(|A|, |B|)) and the largest scaled estimate of each integration.
//
// Usage: integration_agreement [--rows]   (--rows: every receiver)
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"

namespace {

using csamt1d::cplx;
using csamt1d::Integration;

struct Scaled {
  double e = 0, h = 0, z = 0, ab = 0;
};
Scaled worst(Scaled a, Scaled b) {
  return {std::max(a.e, b.e), std::max(a.h, b.h), std::max(a.z, b.z), std::max(a.ab, b.ab)};
}

double max_e(const csamt1d::DipoleFields& d) { return std::max(std::abs(d.ex), std::abs(d.ey)); }
double max_h(const csamt1d::DipoleFields& d) { return std::max({std::abs(d.hx), std::abs(d.hy), std::abs(d.hz)}); }

Scaled difference(const csamt1d::Response& a, const csamt1d::Response& b) {
  Scaled s;
  for (auto [da, db] : {std::pair{&a.fields.x, &b.fields.x}, std::pair{&a.fields.y, &b.fields.y}}) {
    s.e = std::max(s.e, std::max(std::abs(da->ex - db->ex), std::abs(da->ey - db->ey)) / max_e(*db));
    s.h = std::max(s.h, std::max({std::abs(da->hx - db->hx), std::abs(da->hy - db->hy), std::abs(da->hz - db->hz)}) /
                            max_h(*db));
  }
  const auto& ta = a.tensor;
  const auto& tb = b.tensor;
  const double zmax = std::max({std::abs(tb.zxx), std::abs(tb.zxy), std::abs(tb.zyx), std::abs(tb.zyy)});
  const double abmax = std::max(std::abs(tb.a), std::abs(tb.b));
  s.z = std::max({std::abs(ta.zxx - tb.zxx), std::abs(ta.zxy - tb.zxy), std::abs(ta.zyx - tb.zyx),
                  std::abs(ta.zyy - tb.zyy)}) /
        zmax;
  s.ab = std::max(std::abs(ta.a - tb.a), std::abs(ta.b - tb.b)) / abmax;
  return s;
}

Scaled estimate(const csamt1d::Response& r) {
  Scaled s;
  for (auto [d, e] : {std::pair{&r.fields.x, &r.field_errors.x}, std::pair{&r.fields.y, &r.field_errors.y}}) {
    s.e = std::max(s.e, std::max(e->ex, e->ey) / max_e(*d));
    s.h = std::max(s.h, std::max({e->hx, e->hy, e->hz}) / max_h(*d));
  }
  const auto& t = r.tensor;
  const auto& te = r.tensor_errors;
  const double zmax = std::max({std::abs(t.zxx), std::abs(t.zxy), std::abs(t.zyx), std::abs(t.zyy)});
  s.z = std::max({te.zxx, te.zxy, te.zyx, te.zyy}) / zmax;
  s.ab = std::max(te.a, te.b) / std::max(std::abs(t.a), std::abs(t.b));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const bool rows = argc > 1 && std::strcmp(argv[1], "--rows") == 0;
  struct Named {
    const char* name;
    csamt1d::Model model;
  };
  const Named models[] = {
      {"three layers 100/10/500 ohm m", csamt1d::Model({{0.01, 1, 500}, {0.1, 1, 300}, {0.002, 1, 0}})},
      {"resistive cover 1e4 ohm m 50 m / 1 ohm m", csamt1d::Model({{1e-4, 1, 50}, {1.0, 1, 0}})},
      {"conductive cover 10 ohm m 20 m / 1e5 ohm m", csamt1d::Model({{0.1, 1, 20}, {1e-5, 1, 0}})},
      {"half-space 100 ohm m", csamt1d::Model({{0.01, 1, 0}})},
  };
  const double receivers[][2] = {{0.8, 0.6}, {30, 10}, {10, 1}, {1000, 1000}, {4000, 3000},
                                 {8000, 1000}, {0, 5000}, {-700, 2500}};
  const double freqs[] = {1e4, 3e3, 1e3, 10, 0.01, 1e-4};
  std::printf("%-44s %8s | %8s %8s %8s %8s | %8s %8s %8s %8s | %8s %8s %8s %8s\n", "model", "f (Hz)", "dE", "dH",
              "dZ", "dAB", "accE", "accH", "accZ", "accAB", "hkE", "hkH", "hkZ", "hkAB");
  for (const Named& m : models) {
    for (double f : freqs) {
      Scaled d, ea, eh;
      for (const auto& r : receivers) {
        const auto a = csamt1d::evaluate(m.model, r[0], r[1], f, nullptr, Integration::accurate);
        const auto h = csamt1d::evaluate(m.model, r[0], r[1], f, nullptr, Integration::hankel);
        const Scaled dr = difference(a, h), ear = estimate(a), ehr = estimate(h);
        if (rows) {
          std::printf("  (%g, %g) %-30s %8.0e | %8.1e %8.1e %8.1e %8.1e | %8.1e %8.1e %8.1e %8.1e | %8.1e %8.1e %8.1e %8.1e\n",
                      r[0], r[1], "", f, dr.e, dr.h, dr.z, dr.ab, ear.e, ear.h, ear.z, ear.ab, ehr.e, ehr.h, ehr.z,
                      ehr.ab);
        }
        d = worst(d, dr);
        ea = worst(ea, ear);
        eh = worst(eh, ehr);
      }
      std::printf("%-44s %8.0e | %8.1e %8.1e %8.1e %8.1e | %8.1e %8.1e %8.1e %8.1e | %8.1e %8.1e %8.1e %8.1e\n", m.name,
                  f, d.e, d.h, d.z, d.ab, ea.e, ea.h, ea.z, ea.ab, eh.e, eh.h, eh.z, eh.ab);
      std::fflush(stdout);
    }
  }
  return 0;
}
