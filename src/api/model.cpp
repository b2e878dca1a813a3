// The validated layered model of the library API and its reading from a model
// file in the parame.in format.
#include <cmath>
#include <utility>

#include "common/number_text.hpp"
#include "common/terminal_text.hpp"
#include "csamt1d/csamt1d.hpp"
#include "io/model_input.hpp"

namespace csamt1d {
namespace {

using csamt::number_text;

// The test is negated as a whole so that NaN, for which v > 0.0 is false, is rejected along with
// zero, negatives and infinity.
void require_positive(double v, const char* what, int layer) {
  if (!(std::isfinite(v) && v > 0.0)) {
    throw ModelError("layer " + std::to_string(layer) + ": " + what + " = " + number_text(v) +
                         " must be finite and > 0",
                     layer);
  }
}

Model from_records(const csamt::LayerModel& lm) { return Model(csamt::layers_of(lm)); }

}  // namespace

Model::Model(std::vector<Layer> layers) : layers_(std::move(layers)) {
  const std::size_t n = layers_.size();
  if (n < 1 || n > static_cast<std::size_t>(max_layers)) {
    // Layers are numbered from 1, so layer 0 marks an error of the model as a whole.
    throw ModelError("a model has 1 to " + std::to_string(max_layers) + " layers, not " + std::to_string(n), 0);
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int layer = static_cast<int>(i) + 1;
    require_positive(layers_[i].sigma, "conductivity", layer);
    require_positive(layers_[i].anisotropy, "anisotropy coefficient", layer);
    if (i + 1 < n) {
      require_positive(layers_[i].thickness, "thickness", layer);
    } else {
      // Whatever the caller put here is replaced without a check, so even a NaN basement thickness
      // is accepted.
      layers_[i].thickness = 0.0;  // basement half-space: no thickness
    }
  }
}

// Reading and validation sit in separate try blocks: input that cannot be read as a model gives
// ModelFileError, while values refused by the constructor stay a ModelError.
Model Model::read_file(const std::string& path) {
  csamt::LayerModel lm;
  try {
    lm = csamt::read_model_file(path);
  } catch (const csamt::ModelInputError& e) {
    throw ModelFileError(e.what());
  }
  try {
    return from_records(lm);
  } catch (const ModelError& e) {
    // The constructor knows no file name, so it is put in front here; the layer number is carried
    // over.
    throw ModelError(csamt::shown_path(path) + ": " + e.what(), e.layer());
  }
}

Model Model::read_text(const std::string& text, const std::string& name) {
  csamt::LayerModel lm;
  try {
    lm = csamt::read_model_text(text, name);
  } catch (const csamt::ModelInputError& e) {
    throw ModelFileError(e.what());
  }
  try {
    return from_records(lm);
  } catch (const ModelError& e) {
    throw ModelError(csamt::shown_path(name) + ": " + e.what(), e.layer());
  }
}

}  // namespace csamt1d
