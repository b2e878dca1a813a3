// One pass of the sweep as the program runs it: the model input phase of
// fields (frequency, parame.in, echo, coordinates block, guard), then the
// wavenumber integration, then the impedance tensor and its blocks.
#pragma once

#include <iosfwd>
#include <string>

#include <vector>

#include "earth/earth.hpp"
#include "response/tensor.hpp"
#include "synthesis/fields.hpp"

namespace csamt {

// Where a pass writes: standard output (progress, echo, guard messages) and
// result.out, and the model file it reads.
struct PassIo {
  std::ostream& screen;
  std::ostream& result;
  std::string model_path = "parame.in";
};

// The observation point is refused when it lies within 0.01 m of the source in
// both coordinates, |x| <= 0.01 and |y| <= 0.01 m (bounds included): csamt1d's
// square, wider than the library's guard circle.
bool too_close_to_source(double x, double y);

// Reads the model afresh, echoes it to the screen and then to result.out,
// writes the coordinates block to result.out, and applies the guard; returns
// the model read.  A model file that cannot be read ends the run with its
// message on standard error (exit_model_input); a refused point ends it with
// the two guard records on the screen (exit_guard).  The layers are those of
// the file, top first, the basement last.
std::vector<Layer> model_input_phase(double x, double y, double freq, const PassIo& io);

// The program's fields: the model input phase, then the integration over the
// earth at freq; the solver's message lines go to the screen.
Fields fields(double x, double y, double freq, const PassIo& io);

// The fields at private copies of x, y and freq, the six results, and the three
// blocks in result.out once all six are formed.
TensorResults tensor(double x, double y, double freq, const PassIo& io);

}  // namespace csamt
