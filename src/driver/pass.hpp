// One pass of the sweep as the program runs it: the model input phase of
// fields (frequency, parame.in, echo, coordinates block, k0s, guard), then the
// wavenumber integration, then the impedance tensor and its blocks.
#pragma once

#include <iosfwd>
#include <string>

#include "common/records.hpp"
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
// both coordinates (bounds included).
bool too_close_to_source(double x, double y);

// Stores freq and k0s, reads the model afresh into rec.model, echoes it to the
// screen and then to result.out, writes the coordinates block to result.out,
// and applies the guard.  A model file that cannot be read ends the run with
// its message on standard error (exit_model_input); a refused point ends it
// with the two guard records on the screen (exit_guard).
void model_input_phase(Records& rec, double x, double y, double freq, const PassIo& io);

// The program's fields: the model input phase, then the integration.
void fields(Records& rec, double x, double y, double freq, const PassIo& io, FieldPair& out);

// The fields at private copies of x, y and freq, the six results into zab, and
// the three blocks in result.out once all six are formed.
void tensor(Records& rec, TensorResults& zab, double x, double y, double freq, const PassIo& io);

}  // namespace csamt
