// Any bytes as the command line of csamt1d-survey, one argument per line:
// parse_options either returns options the survey can run with or refuses the
// command line with UsageError and a message.  Anything else (another
// exception, a crash, a sanitizer report, a hang, runaway memory) is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

#include "survey/options.hpp"

#include "fuzz_checks.hpp"

const char* const fuzz_subject = "option parser";

namespace {

std::vector<std::string> arguments(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args;
  std::string current;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      args.push_back(current);
      current.clear();
    } else {
      current.push_back(static_cast<char>(data[i]));
    }
  }
  if (!current.empty()) args.push_back(current);
  return args;
}

void check_options(const csamt::survey::Options& o) {
  if (o.help) return;
  require(!o.model_path.empty() || o.batch(), "neither a model path nor a batch");
  require(o.model_path.empty() || !o.batch(), "both a model path and a batch");
  require(!o.batch() || o.plot_path.empty(), "a plot of a batch");
  for (const auto& s : o.model_sources) require(!s.path.empty(), "a batch source without a path");
  require(!o.receivers.empty(), "no receivers");
  require(!o.freqs.empty(), "no frequencies");
  for (const auto& r : o.receivers) {
    require(std::isfinite(r.x) && std::isfinite(r.y), "receiver not finite");
  }
  for (double f : o.freqs) {
    require(std::isfinite(f) && f > 0.0, "frequency not finite and positive", std::to_string(f));
  }
  require(o.threads <= 4096, "thread count beyond 4096", std::to_string(o.threads));
  require(o.sources.size() <= 2, "more than two sources");
  for (const auto& s : o.sources) {
    try {
      csamt::sources::validate(s);
    } catch (const std::invalid_argument& e) {
      require(false, "an accepted source that cannot exist:", e.what());
    }
  }
  require(o.edi_floor_z > 0.0 && o.edi_floor_z < 1.0 && o.edi_floor_t > 0.0 && o.edi_floor_t < 1.0,
          "EDI error floor outside (0, 1)");
  require(o.sources.size() != 1 || (o.edi_dir.empty() && !o.have_rotate), "a tensor option with one source");
  require(std::isfinite(o.rotate_deg), "rotation not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = arguments(data, size);
  try {
    check_options(csamt::survey::parse_options(args));
  } catch (const csamt::survey::UsageError& e) {
    require(e.what()[0] != '\0', "empty usage message");
  }
  // Each single argument also as the value of a number parser.
  for (const std::string& a : args) {
    try {
      const double v = csamt::survey::parse_real(a, "--at");
      require(std::isfinite(v), "parse_real gave a value that is not finite");
    } catch (const csamt::survey::UsageError&) {
    }
  }
  return 0;
}
