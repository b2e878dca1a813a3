#include "synthesis/fields.hpp"

#include <cmath>
#include <stdexcept>
#include <string>

#include "common/constants.hpp"
#include "csamt1d/csamt1d.hpp"
#include "synthesis/grid_sums.hpp"

namespace csamt {

namespace {

[[noreturn]] void refuse(const char* how, double x, double y, const char* why) {
  throw csamt1d::IntegrationError(std::string("the ") + how + " integration cannot take the point (" +
                                  std::to_string(x) + ", " + std::to_string(y) + "): " + why);
}

}  // namespace

GridFrame choose_frame(double x, double y) {
  const double ax = std::fabs(x);
  const double ay = std::fabs(y);
  if (!(ax >= direct_min_offset)) return GridFrame::turned;
  if (!(ay >= direct_min_offset)) return GridFrame::turned;
  // Both offsets are non-zero here, so the ratios are safe to form.
  if (!(ax / ay <= direct_max_ratio)) return GridFrame::turned;
  if (!(ay / ax <= direct_max_ratio)) return GridFrame::turned;
  return GridFrame::direct;
}

Fields integrate(const Earth& earth, double x, double y, std::ostream* messages) {
  return integrate(earth, x, y, choose_frame(x, y), messages);
}

Fields integrate(const Earth& earth, double x, double y, GridFrame frame, std::ostream* messages) {
  const cplx alpha0 = earth.air_term();
  Fields sums;
  if (frame == GridFrame::direct) {
    // The grid is scaled to 1/|x| and 1/|y|.
    if (x == 0.0 || y == 0.0) refuse("direct", x, y, "an offset is zero");
    sums = grid::direct_sums(x, y, grid::EarthSampler{earth, messages});
  } else {
    // The turned grid is scaled to 1/|px| and 1/|py|.
    if (cos45 * (x + y) == 0.0 || cos45 * (y - x) == 0.0) refuse("turned-frame", x, y, "|x| = |y|");
    // The layered-earth response is exact under (kx, ky) -> (-kx, -ky), so two
    // of the four sign combinations are evaluated and the other two formed from
    // the kernels' parities, bit-identical to four evaluations.
    sums = grid::turned_sums(
        x, y, grid::ParitySamples<grid::TurnedFrameSampler>{grid::TurnedFrameSampler{earth, messages}});
  }
  Fields out = sums;
  out.x.ex = sums.x.ex / alpha0;
  out.x.ey = sums.x.ey / alpha0;
  out.y.ex = sums.y.ex / alpha0;
  out.y.ey = sums.y.ey / alpha0;
  return out;
}

}  // namespace csamt
