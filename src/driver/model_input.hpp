// Reading, echoing and checking the earth model file parame.in.
#pragma once

#include <iosfwd>
#include <stdexcept>
#include <string>

#include "common/records.hpp"

namespace csamt {

// A model file that cannot be read as a model: the message names the file, the
// line and what was expected.
class ModelInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a model in the parame.in format from `path` (the name shown in
// messages).  Throws ModelInputError.
LayerModel read_model_file(const std::string& path);

// The same from text already in memory; `name` is the file name for messages.
LayerModel read_model_text(const std::string& text, const std::string& name);

}  // namespace csamt
