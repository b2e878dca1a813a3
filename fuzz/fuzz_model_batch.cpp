// Any bytes as a model batch file: the batch reader either refuses the file as
// a whole with BatchSourceError and a message naming it, or returns its models
// in order, each with a non-empty name unique in the file and either a model
// that the layered-earth code can take or the reader's refusal message.  Names
// and messages are text a terminal shows as it is (terminal_plain).
// Anything else (another exception, a crash, a sanitizer report, a hang) is a
// finding.  The survey tool reads batches with its floating-point traps armed,
// so they are armed here too.
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

#include "common/terminal_text.hpp"
#include "survey/model_batch.hpp"

#include "fuzz_checks.hpp"

const char* const fuzz_subject = "model batch";

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::vector<csamt::survey::BatchModel> models;
  try {
    const ArmedTraps armed;
    models = csamt::survey::parse_model_batch(text, "set.txt");
  } catch (const csamt::survey::BatchSourceError& e) {
    require(std::string(e.what()).rfind("set.txt", 0) == 0, "message does not name the file", e.what());
    require(csamt::terminal_plain(e.what()), "a message a terminal would act on:", csamt::terminal_safe(e.what()));
    return 0;
  }
  require(!models.empty(), "an accepted batch without models");
  std::set<std::string> names;
  for (const auto& m : models) {
    require(!m.name.empty(), "a model without a name");
    require(names.insert(m.name).second, "two models of one name", m.name);
    require(csamt::terminal_plain(m.name), "a name a terminal would act on:", csamt::terminal_safe(m.name));
    require(m.model.has_value() != !m.refusal.empty(), "neither a model nor a refusal (or both)", m.name);
    if (!m.model) {
      require(m.refusal.rfind("set.txt", 0) == 0, "refusal does not name the file", m.refusal);
      require(csamt::terminal_plain(m.refusal), "a refusal a terminal would act on:", csamt::terminal_safe(m.refusal));
      continue;
    }
    const auto& layers = m.model->layers();
    require(!layers.empty() && layers.size() <= 33, "layer count outside 1..33", m.name);
    for (std::size_t i = 0; i < layers.size(); ++i) {
      require(finite_positive(layers[i].sigma) && finite_positive(layers[i].anisotropy), "a layer that is no earth",
              m.name);
      if (i + 1 < layers.size()) require(finite_positive(layers[i].thickness), "a thickness that is no earth", m.name);
    }
  }
  return 0;
}
