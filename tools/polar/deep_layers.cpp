// The polar path (at polar::options_for) and the accurate integration against a refined polar run
// (M 128, orders 112) on earths with a strongly anisotropic layer below an isotropic cover: the example's
// structure (100 ohm m over 500 m, 10 ohm m, 500 ohm m basement) with the middle layer at lamda 4, 3.5,
// 1/4 or 0.3 and 300 m or 3000 m thick, and a 100 ohm m 500 m cover over a 500 ohm m basement at lamda
// 4 or 1/4; ten receivers from (30, 10) m to (0, 20000) m; 1 Hz .. 10 kHz.  Per model and frequency the
// largest scaled error (a field's error over the largest |E| or |H| of its dipole) and estimate of each
// path; "short" marks a component whose error exceeds its own estimate, with the largest ratio.
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -Isrc -Iinclude tools/polar/deep_layers.cpp build/libcsamt1d.a -pthread
//     -o build/polar_deep_layers && build/polar_deep_layers > tools/polar/deep_layers.out
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <vector>
#include "csamt1d/csamt1d.hpp"
#include "earth/earth.hpp"
#include "polar/polar.hpp"
#include "polar/order_filters.hpp"
using cplx = std::complex<double>;
using I = csamt1d::Integration;
const std::vector<csamt1d::Layer>& records(const csamt1d::Model& m) { return m.layers(); }
std::array<cplx,10> ten(const csamt1d::Fields& f){return {f.x.ex,f.x.ey,f.x.hx,f.x.hy,f.x.hz,f.y.ex,f.y.ey,f.y.hx,f.y.hy,f.y.hz};}
std::array<double,10> ten(const csamt1d::FieldErrors& e){return {e.x.ex,e.x.ey,e.x.hx,e.x.hy,e.x.hz,e.y.ex,e.y.ey,e.y.hx,e.y.hy,e.y.hz};}
void scaled(const std::array<cplx,10>& v, const std::array<cplx,10>& t, const std::array<double,10>& e, double& err, double& est) {
  err = est = 0;
  for (size_t d = 0; d < 10; d += 5) for (int g = 0; g < 2; ++g) {
    size_t a = d + (g ? 2 : 0), b = d + (g ? 5 : 2); double s = 0;
    for (size_t i = a; i < b; ++i) s = std::max(s, std::abs(t[i]));
    for (size_t i = a; i < b; ++i) { err = std::max(err, std::abs(v[i]-t[i])/s); est = std::max(est, e[i]/s); }
  }
}
int main() {
  const std::vector<std::array<double,2>> rx{{30,10},{100,50},{300,300},{0,1500},{1000,1000},{3000,1000},{5000,0},{6928,4000},{10000,5000},{0,20000}};
  struct Earth { double lam, thick; bool basement; };
  const Earth earths[] = {{4.0, 300, false}, {4.0, 3000, false}, {3.5, 300, false}, {3.5, 3000, false},
                          {0.25, 300, false}, {0.25, 3000, false}, {0.3, 300, false}, {0.3, 3000, false},
                          {4.0, 0, true}, {0.25, 0, true}};
  std::printf("model                        f (Hz) | polar err  est       | accurate err  est\n");
  for (const Earth& em : earths) {
    const double lam = em.lam, thick = em.thick;
    const csamt1d::Model m = em.basement ? csamt1d::Model({{0.01, 1.0, 500.0}, {0.002, lam, 0.0}})
                                         : csamt1d::Model({{0.01, 1.0, 500.0}, {0.1, lam, thick}, {0.002, 1.0, 0.0}});
    for (double f : {1.0, 100.0, 1e3, 1e4}) {
      const csamt::Earth earth(records(m), f);
      std::vector<csamt::polar::Receiver> pr; for (auto& r: rx) pr.push_back({r[0], r[1]});
      auto fine = csamt::polar::fields(earth, pr, {128, csamt::polar::order_filter_max_order()});
      double pe=0, pest=0, ae=0, aest=0, bad=0;
      for (size_t i = 0; i < rx.size(); ++i) {
        auto p = csamt1d::evaluate(m, rx[i][0], rx[i][1], f, nullptr, I::polar);
        auto a = csamt1d::evaluate(m, rx[i][0], rx[i][1], f, nullptr, I::accurate);
        double e1, s1, e2, s2;
        scaled(ten(p.fields), ten(fine[i].fields), ten(p.field_errors), e1, s1);
        scaled(ten(a.fields), ten(fine[i].fields), ten(a.field_errors), e2, s2);
        pe = std::max(pe, e1); pest = std::max(pest, s1); ae = std::max(ae, e2); aest = std::max(aest, s2);
        const auto v = ten(p.fields), t = ten(fine[i].fields);
        const auto e = ten(p.field_errors);
        for (int c = 0; c < 10; ++c)
          if (std::abs(v[c] - t[c]) > e[c]) bad = std::max(bad, std::abs(v[c] - t[c]) / e[c]);
      }
      char name[64];
      if (em.basement) std::snprintf(name, sizeof name, "basement lamda %.2f", lam);
      else std::snprintf(name, sizeof name, "middle lamda %.2f, %4.0f m", lam, thick);
      char shortfall[32] = "";
      if (bad > 0) std::snprintf(shortfall, sizeof shortfall, " short %.2fx", bad);
      std::printf("%-28s %6g | %.1e  %.1e%s | %.1e  %.1e\n", name, f, pe, pest, shortfall, ae, aest);
    }
  }
}
