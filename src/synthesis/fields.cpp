#include "synthesis/fields.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "csamt1d/csamt1d.hpp"
#include "synthesis/grid_sums.hpp"

namespace csamt {

namespace {

// -i omega eps0, formed as the complex products (pi, 0)(0, -2)(eps0, 0)(freq, 0).
cplx air_term(double freq) {
  return ((cplx(pi, 0.0) * cplx(0.0, -2.0)) * cplx(epsiln, 0.0)) * cplx(freq, 0.0);
}

[[noreturn]] void refuse(const char* how, double x, double y, const char* why) {
  throw csamt1d::IntegrationError(std::string("the ") + how + " integration cannot take the point (" +
                                  std::to_string(x) + ", " + std::to_string(y) + "): " + why);
}

}  // namespace

Integration choose_integration(double x, double y) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (!(ax >= 0.001)) return Integration::rotated;
  if (!(ay >= 0.001)) return Integration::rotated;
  // Both offsets are non-zero here, so the ratios are safe to form.
  if (!(ax / ay <= 10.0)) return Integration::rotated;
  if (!(ay / ax <= 10.0)) return Integration::rotated;
  return Integration::direct;
}

void integrate(Records& rec, double x, double y, FieldPair& out) {
  integrate(rec, x, y, choose_integration(x, y), out);
}

void integrate(Records& rec, double x, double y, Integration how, FieldPair& out) {
  const cplx alpha0 = air_term(rec.freq);
  FieldPair sums;
  if (how == Integration::direct) {
    // The grid is scaled to 1/|x| and 1/|y|.
    if (x == 0.0 || y == 0.0) refuse("direct", x, y, "an offset is zero");
    grid::direct_sums(rec.blockk, x, y, grid::EarthSampler{rec}, sums);
  } else {
    // The turned grid is scaled to 1/|px| and 1/|py|.
    constexpr double co = 0.7071067811865476;
    if (co * (x + y) == 0.0 || co * (y - x) == 0.0) refuse("rotated-frame", x, y, "|x| = |y|");
    // The layered-earth response is exact under (kx, ky) -> (-kx, -ky), so two
    // of the four sign combinations are evaluated and the other two formed from
    // the kernels' parities, bit-identical to four evaluations.
    grid::rotated_sums(x, y, grid::ParitySamples<grid::KernalSampler>{grid::KernalSampler{rec}}, sums);
  }
  out = sums;
  out.x.ex = sums.x.ex / alpha0;
  out.x.ey = sums.x.ey / alpha0;
  out.y.ex = sums.y.ex / alpha0;
  out.y.ey = sums.y.ey / alpha0;
}

}  // namespace csamt
