#include "driver/pass.hpp"

#include <cmath>
#include <iostream>

#include "earth/earth.hpp"
#include "io/echo.hpp"
#include "io/format.hpp"
#include "io/model_input.hpp"
#include "io/report.hpp"
#include "runtime/fatal.hpp"

namespace csamt {

namespace {

// csamt1d's own refusal: the square |x| <= point_guard_half_side and
// |y| <= point_guard_half_side (m) around the source, bounds included.  The
// program's rule, apart from the library's guard circle (csamt1d::within_guard).
constexpr double point_guard_half_side = 0.01;

}  // namespace

bool too_close_to_source(double x, double y) {
  return std::fabs(x) <= point_guard_half_side && std::fabs(y) <= point_guard_half_side;
}

std::vector<Layer> model_input_phase(double x, double y, double freq, const PassIo& io) {
  LayerModel model;
  try {
    model = read_model_file(io.model_path);
  } catch (const ModelInputError& e) {
    fatal::flush_all();
    std::cerr << "csamt1d: " << e.what() << '\n';
    fatal::stop(exit_model_input);
  }
  const std::string echo = model_echo(model);
  io.screen << echo;
  io.result << echo;
  io.result << coordinates_block(x, y, freq);
  if (too_close_to_source(x, y)) {
    io.screen << fmt::free_record("stop! x and y are too small; check input data") << '\n';
    io.screen << fmt::free_record("x=", x, "  y=", y) << '\n';
    fatal::stop(exit_guard);
  }
  return layers_of(model);
}

Fields fields(double x, double y, double freq, const PassIo& io) {
  const Earth earth(model_input_phase(x, y, freq, io), freq);
  return integrate(earth, x, y, &io.screen);
}

TensorResults tensor(double x, double y, double freq, const PassIo& io) {
  const double xc = x;
  const double yc = y;
  const double fc = freq;
  const Fields f = fields(xc, yc, fc, io);
  // Qualified: the public csamt1d::impedance_tensor takes the same Fields.
  const TensorResults zab = csamt::impedance_tensor(f);
  io.result << field_blocks(f, zab);
  return zab;
}

}  // namespace csamt
