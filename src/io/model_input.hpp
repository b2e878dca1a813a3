// Reading the earth model file parame.in.
//
// Free-format text: the first line holds the layer count mcap (1..33; the rest
// of that line is ignored).  Each layer is then one read that begins on a new
// line: sigmat, lamda and thickness for layers 1..mcap-1, sigmat and lamda for
// the basement (its thickness slot stays 0).  Values are separated by blanks,
// tabs, a comma or line ends; a read that needs more values continues on the
// following lines; values left on the line where a read ends are ignored.
// Reals may use e, E, d or D exponents (1.0d-2).  Not supported: repeat counts
// (3*0.1), empty values between two commas, the slash that ends a read early.
//
// Besides the text itself the reader refuses a model that cannot be a layered
// earth: a value that is not finite or not in the normal 64-bit range, a
// conductivity or an anisotropy coefficient <= 0, a thickness <= 0.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>

#include "io/layer_model.hpp"

namespace csamt {

// A model file that cannot be read as a model: the message names the file, the
// line and what was expected.
class ModelInputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Model files larger than this are refused unread.
inline constexpr std::size_t max_model_file_bytes = 1u << 20;

// Reads a model in the parame.in format from `path` (the name shown in
// messages).  The file is opened, read and closed in the call.  Only a regular
// file of at most max_model_file_bytes is read: a directory, FIFO, device or
// socket, or a larger file, is refused with a ModelInputError, as is every
// fault of the text.
LayerModel read_model_file(const std::string& path);

// The same from text already in memory; `name` is the file name for messages.
LayerModel read_model_text(const std::string& text, const std::string& name);

}  // namespace csamt
