// Command line of csamt1d-survey: the model file, the receivers, the
// frequencies, the outputs and the number of threads.
#pragma once

#include "csamt1d/csamt1d.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "sources/source.hpp"

namespace csamt::survey {

// A receiver position (m): the library's receiver point.
using Receiver = csamt1d::Point;

// Where the models of a batch come from: a directory (every file in it, in
// name order), a list file (one model file per line) or a batch file (several
// models in one file, each under a "model NAME" line).
struct ModelSource {
  enum Kind { directory, list, batch_file } kind = directory;
  std::string path;
};

struct Options {
  std::string model_path;                 // --model: one model; "" in a batch run
  std::vector<ModelSource> model_sources;  // --models, --model-list, --model-batch in command-line order
  std::vector<Receiver> receivers;  // in command-line order, --at and --line mixed
  std::vector<double> freqs;        // Hz, in command-line order
  std::string csv_path;             // "" with no plot: standard output; "-" standard output
  std::string plot_path;            // "" for no plot
  unsigned threads = 0;             // 0: one per core
  csamt1d::Integration integration = csamt1d::Integration::automatic;
  bool help = false;                // --help or -h: print usage_text() and nothing else
  bool version = false;             // --version: print version_text() and nothing else
  bool stop_on_failure = false;     // end at the first failed evaluation, write nothing

  // Transmitters (--source, --dipole, in command-line order); none: the x- and
  // y-directed unit dipoles at the origin.
  std::vector<sources::Source> sources;
  std::string edi_dir;        // "" for no EDI files
  double edi_floor_z = 0.01;  // relative error floor of Z in the EDI variances
  double edi_floor_t = 0.01;  // absolute error floor of the tipper
  bool have_rotate = false;
  double rotate_deg = 0.0;            // measurement axes of the tensor, degrees from x towards y
  bool det_columns = false;           // --columns det
  bool phase_tensor_columns = false;  // --columns pt
  bool tipper_columns = false;        // --columns tipper
  bool section_period = false;        // pseudo-sections against period instead of frequency

  // True when the survey runs on its own sources (or asks for anything only
  // that path gives: EDI files, rotation, extra columns); false for the plain
  // survey of the unit dipoles at the origin with its fixed table.
  bool source_survey() const {
    return !sources.empty() || !edi_dir.empty() || have_rotate || det_columns || phase_tensor_columns || tipper_columns;
  }

  // A batch run: the models come from --models, --model-list or --model-batch,
  // and the table gains a first column naming the model.
  bool batch() const noexcept { return !model_sources.empty(); }
};

// Ranges of the positions, strengths and angles the command line takes.  A
// value outside is a slip or a survey no layered earth can model, and it would
// end in a floating-point trap deep inside the evaluation (a moment of 1e308
// overflows the fields, a dipole 1e300 m away underflows them); refused at
// parsing, with the range in the message.
//   - positions (receivers, electrodes, dipoles): |x|, |y| <= 1e7 m, beyond
//     the Earth's radius, where no flat layered model holds (the Hankel and
//     polar paths take offsets up to 1e6 m), and each 0 or at least 1e-6 m in
//     size: a receiver at (1000, 1e-305) m, the direction of its offset a
//     sine of 1e-308, underflows the fields of every path, while differences
//     of such coordinates are 0 or above 1e-22 m;
//   - wire current and dipole moment: 1e-6 to 1e9 in size, A or A m, either
//     sign (a transmitter drives 0.1 to 100 A); a wire at least 1e-3 m long;
//   - dipole azimuth and --rotate: -360 to 360 degrees.
// Inside these ranges the sources scale the unit-dipole fields by at most
// 1e9 / 1e-6 either way, far inside the range of 64-bit reals.
inline constexpr double max_position_m = 1e7;
inline constexpr double min_position_m = 1e-6;  // of a coordinate that is not 0
inline constexpr double min_source_strength = 1e-6;  // A or A m
inline constexpr double max_source_strength = 1e9;   // A or A m
inline constexpr double min_wire_length_m = 1e-3;
inline constexpr double max_angle_deg = 360.0;

// Refuses a plot file name that does not end in .svg (any case): the plot is
// an SVG picture, and a name like out.png would hide that.  Checked after the
// outputs' collisions with the model and each other.  Throws UsageError.
void check_plot_name(const Options& o);

// The sources of a source survey: those given, or the x- and y-directed unit
// dipoles at the origin.
std::vector<sources::Source> survey_sources(const Options& o);

// A bad command line; the message names the option at fault.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The frequencies of csamt1d's own sweep, used when none are given: 10^4 down
// to 10^-4 Hz, one per decade, each formed as 10^(4 - k).
std::vector<double> default_frequencies();

// FMAX * 10^(-j / per_decade) from FMAX down to FMIN (FMIN included when it
// lies on the grid to within 1e-9 of a step).  Throws UsageError naming
// --decades.
std::vector<double> decade_frequencies(double fmin, double fmax, long per_decade);

// Parses the arguments after the program name.  Throws UsageError.
Options parse_options(const std::vector<std::string>& args);

// The text of --help.
std::string usage_text();

// The text of --version: "csamt1d-survey " and the project's version number,
// one line.
std::string version_text();

// One number of a command-line value: a finite decimal real, nothing after it.
// Throws UsageError naming `option`.
double parse_real(const std::string& text, const std::string& option);

}  // namespace csamt::survey
