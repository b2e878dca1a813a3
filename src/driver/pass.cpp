#include "driver/pass.hpp"

#include <cmath>
#include <iostream>

#include "io/echo.hpp"
#include "io/format.hpp"
#include "io/model_input.hpp"
#include "io/report.hpp"
#include "runtime/fatal.hpp"

namespace csamt {

bool too_close_to_source(double x, double y) { return std::fabs(x) <= 0.01 && std::fabs(y) <= 0.01; }

void model_input_phase(Records& rec, double x, double y, double freq, const PassIo& io) {
  rec.freq = freq;
  try {
    rec.model = read_model_file(io.model_path);
  } catch (const ModelInputError& e) {
    fatal::flush_all();
    std::cerr << "csamt1d: " << e.what() << '\n';
    fatal::stop(exit_model_input);
  }
  const std::string echo = model_echo(rec.model);
  io.screen << echo;
  io.result << echo;
  io.result << coordinates_block(x, y, freq);
  set_frequency(rec, freq);
  if (too_close_to_source(x, y)) {
    io.screen << fmt::free_record("stop! x and y are too small; check input data") << '\n';
    io.screen << fmt::free_record("x=", x, "  y=", y) << '\n';
    fatal::stop(exit_guard);
  }
}

void fields(Records& rec, double x, double y, double freq, const PassIo& io, FieldPair& out) {
  model_input_phase(rec, x, y, freq, io);
  integrate(rec, x, y, out);
}

void tensor(Records& rec, TensorResults& zab, double x, double y, double freq, const PassIo& io) {
  const double xc = x;
  const double yc = y;
  const double fc = freq;
  FieldPair f;
  fields(rec, xc, yc, fc, io, f);
  zab = impedance_tensor(f);
  io.result << field_blocks(f, zab);
}

}  // namespace csamt
