// The model echo (standard output and result.out) and the coordinates block
// (result.out) written at the start of every pass.
#pragma once

#include <iosfwd>
#include <string>

#include "io/layer_model.hpp"

namespace csamt {

// Three header records, then one row per layer: four blanks, the layer number
// (I4), sigmat and lamda (F16.4), and for all but the basement the thickness
// (F16.4).
std::string model_echo(const LayerModel& m);

// An empty record, the observation point (F7.1 each), an empty record, the
// frequency (F7.1).
std::string coordinates_block(double x, double y, double freq);

}  // namespace csamt
