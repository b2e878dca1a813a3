// Resistive covers 1e2 .. 1e6 times more resistive than the layer below: a
// 50 m cover of 1/C S/m over 300 m of 1 S/m over a 0.01 S/m basement, at 1 Hz,
// 100 Hz and 1 kHz, receivers at 0.5 - 50 km on the azimuth 30 degrees.  Per
// row: the Hankel path's estimates (E, H); its scaled difference from the
// polar path at M 8, N 8 (isotropic layers; the polar path transforms the
// kernels by its own order filters, shares the static model but sums it in
// space by second derivatives of the images) and the polar estimate of E; and
// the static part's Euler-closed image sum (LayeredEarth::static_transforms)
// against the plain sum of the images to |r|^n < e^-40 (up to 2e7 terms, in
// long double), in units of the largest |E| of the dipole.
//
// Build and run from the repository root after building the library:
//   g++ -std=c++20 -O2 -ffp-contract=off -Isrc -Iinclude tools/hankel_filter/static_contrast.cpp
//     build/libcsamt1d.a -pthread -o build/hankel_static_contrast
//   build/hankel_static_contrast > tools/hankel_filter/static_contrast.out
#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

#include "common/constants.hpp"
#include "earth/earth.hpp"
#include "hankel/hankel.hpp"
#include "hankel/layered_earth.hpp"
#include "polar/polar.hpp"
#include "transform/error_measures.hpp"

namespace hk = csamt::hankel;
namespace tf = csamt::transform;
using cplx = std::complex<double>;

namespace {

double largest_e(const csamt::DipoleFields& d) { return std::max(std::abs(d.ex), std::abs(d.ey)); }

// The static TM part by the plain image sum, as LayeredEarth::static_transforms forms it.
void plain_static(const hk::LayeredEarth& e, double r, cplx& i0, cplx& i1) {
  const tf::StaticCover& c = e.cover();
  const long double r2 = static_cast<long double>(r) * r;
  long double s0 = -1.0L / (r2 * r), s1 = 1.0L / r2;  // image 0: -1/r^3, r / r^3
  long double w = c.r - 1.0L;
  const long last = c.r == 0.0 ? 1 : static_cast<long>(std::ceil(40.0 / -std::log(-c.r)));
  for (long n = 1; n <= std::min(last, 20000000L); ++n) {
    const long double z = n * static_cast<long double>(c.d), q = r2 + z * z;
    const long double t = 1.0L / (q * q * std::sqrt(q));
    s0 += w * (2.0L * z * z - r2) * t;
    s1 += w * q * t * r;
    if (c.r == 0.0) break;
    w *= c.r;
  }
  const double sig = e.sigma1();
  const cplx air = -e.y0() / (sig * (sig + e.y0())) / (2.0 * csamt::pi);
  i0 = static_cast<double>(s0) / (2.0 * csamt::pi * sig) - air / (r * r * r);
  i1 = static_cast<double>(s1) / (2.0 * csamt::pi * sig) + air / (r * r);
}

}  // namespace

int main() {
  std::printf("# contrast  f_Hz     r_m   hankel_est_e hankel_est_h  |hankel-polar|_e |hankel-polar|_h  polar_est_e  static_euler_vs_plain\n");
  for (double contrast : {1e2, 1e4, 1e5, 1e6}) {
    const std::vector<csamt::Layer> layers{{1.0 / contrast, 1.0, 50.0}, {1.0, 1.0, 300.0}, {0.01, 1.0, 0.0}};
    for (double f : {1.0, 100.0, 1000.0}) {
      std::vector<double> rs{500.0, 2000.0, 10000.0, 30000.0, 50000.0};
      std::vector<hk::Receiver> hr;
      std::vector<csamt::polar::Receiver> pr;
      for (double r : rs) {
        hr.push_back({r * std::cos(csamt::pi / 6), r * std::sin(csamt::pi / 6)});
        pr.push_back({hr.back().x, hr.back().y});
      }
      const csamt::Earth earth(layers, f);
      const auto h = hk::fields(earth, hr);
      const auto p = csamt::polar::fields(earth, pr, {8, 8});
      const hk::LayeredEarth le(layers, f);
      for (std::size_t i = 0; i < rs.size(); ++i) {
        const double de = std::max(tf::scaled_difference_e(p[i].fields.x, h[i].fields.x),
                                   tf::scaled_difference_e(p[i].fields.y, h[i].fields.y));
        const double dh = std::max(tf::scaled_difference_h(p[i].fields.x, h[i].fields.x),
                                   tf::scaled_difference_h(p[i].fields.y, h[i].fields.y));
        cplx a0, a1, b0, b1;
        le.static_transforms(rs[i], a0, a1);
        plain_static(le, rs[i], b0, b1);
        const double ds = std::max(std::abs(a0 - b0), std::abs(a1 - b1) / rs[i]) /
                          std::min(largest_e(h[i].fields.x), largest_e(h[i].fields.y));
        std::printf("%9.0e %6.0f %8.0f   %.2e     %.2e      %.2e          %.2e        %.2e     %.2e\n", contrast, f,
                    rs[i], h[i].error_e, h[i].error_h, de, dh, p[i].error_e, ds);
      }
    }
  }
}
