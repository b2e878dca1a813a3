// Any bytes as the content of parame.in: the reader either returns a model that
// the layered-earth code can take, or refuses the file with ModelInputError and
// a message that names it.  Anything else (another exception, a crash, a
// sanitizer report, a hang) is a finding.  The program reads the model with
// its floating-point traps armed, so the reader runs with them armed here too:
// a division by zero, overflow, underflow or invalid operation in reading or
// in echoing an accepted model is a finding.
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "io/echo.hpp"
#include "io/model_input.hpp"

#include "fuzz_checks.hpp"

const char* const fuzz_subject = "model reader";

namespace {

void check_model(const csamt::LayerModel& m) {
  require(m.mcap >= 1 && m.mcap <= csamt::LayerModel::max_layers, "layer count outside 1..33",
          std::to_string(m.mcap));
  for (int i = 1; i <= m.mcap; ++i) {
    require(finite_positive(m.sigmat(i)), "sigmat not finite and positive, layer", std::to_string(i));
    require(finite_positive(m.lamda(i)), "lamda not finite and positive, layer", std::to_string(i));
    if (i < m.mcap) {
      require(finite_positive(m.thickness(i)), "thickness not finite and positive, layer", std::to_string(i));
    }
  }
  // The basement's thickness slot and everything after the last layer are
  // never written.
  for (int pos = 3 * m.mcap; pos <= 100; ++pos) {
    require(m.par(pos) == 0.0, "unwritten position not zero:", std::to_string(pos));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  bool accepted = false;
  csamt::LayerModel first;
  try {
    const ArmedTraps armed;
    first = csamt::read_model_text(text, "parame.in");
    accepted = true;
  } catch (const csamt::ModelInputError& e) {
    const std::string msg = e.what();
    require(msg.find("parame.in") != std::string::npos, "refusal does not name the file:", msg);
  }
  if (!accepted) return 0;
  check_model(first);

  // The program echoes every model it accepts, traps armed: three header
  // records and one row per layer, whatever the size of the values.
  std::string echo;
  {
    const ArmedTraps armed;
    echo = csamt::model_echo(first);
  }
  std::size_t rows = 0;
  for (char c : echo) rows += c == '\n' ? 1 : 0;
  require(rows == 3 + static_cast<std::size_t>(first.mcap), "echo rows", std::to_string(rows));

  // Reading is a pure function of the text.
  csamt::LayerModel again;
  {
    const ArmedTraps armed;
    again = csamt::read_model_text(text, "parame.in");
  }
  require(again.mcap == first.mcap && again.parame == first.parame, "second reading differs");
  return 0;
}
