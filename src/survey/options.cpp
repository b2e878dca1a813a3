/*
 * Turns the command line into an Options value, or throws UsageError with a message that says what
 * was wrong. parse_options walks the arguments once, looks each value option up in a table of
 * value forms, and either stores the value itself or hands it to parse_source_option. Text becomes
 * numbers in parse_real and parse_count, and the results are then held to the range of their
 * option. Totals of receivers and frequencies are tested as the options come in. Rules that join
 * several options wait until the loop is over, since options may come in any order.
 */
#include "survey/options.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "common/number_text.hpp"
#include "common/terminal_text.hpp"

namespace csamt::survey {
namespace {

// Splits "a,b,c" at the commas; empty items are kept so that they are reported.
std::vector<std::string> split_commas(const std::string& text) {
  std::vector<std::string> items;
  std::string::size_type start = 0;
  for (;;) {
    const auto comma = text.find(',', start);
    // The last item runs to the end of the text, so n commas give n + 1 items: "1,,2" gives "1",
    // "" and "2", and an empty text gives one empty item.
    items.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return items;
}

// The count is checked before any number is read, so a list of the wrong length is reported by its
// form and not by a bad item in it. On return v holds exactly `count` values, which lets callers
// index it without a test.
std::vector<double> parse_reals(const std::string& text, const std::string& option, std::size_t count,
                                const char* form) {
  const auto items = split_commas(text);
  if (items.size() != count) {
    throw UsageError(option + ": expected " + form + ", got " + quoted_token(text, '\''));
  }
  std::vector<double> v;
  v.reserve(count);
  for (const auto& item : items) v.push_back(parse_real(item, option));
  return v;
}

// Reads a whole number from 1 to `max`. Spaces are not stripped here: --line and --decades pass a
// trimmed item, while --threads passes its value as given, so " 4" is refused there.
long parse_count(const std::string& text, const std::string& option, const char* what, long max) {
  long v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // std::from_chars takes a minus sign but no plus, so a leading plus is stepped over by hand.
  if (first != last && *first == '+') ++first;
  const bool signed_twice = first != text.data() && first != last && (*first == '-' || *first == '+');
  const auto [ptr, ec] = std::from_chars(first, last, v);
  // A number too large for long sets ec, and trailing text leaves ptr short of last. So "1e3" and
  // "12.5" are refused rather than read as 1 and 12.
  if (text.empty() || signed_twice || ec != std::errc() || ptr != last || v < 1 || v > max) {
    throw UsageError(option + ": " + what + " must be a whole number from 1 to " + std::to_string(max) +
                     ", got " + quoted_token(text, '\''));
  }
  return v;
}

void require_positive_frequency(double f, const std::string& option, const std::string& text) {
  // Written as a negated comparison, so that a NaN would be refused as well as zero and negative
  // values.
  if (!(f > 0.0)) throw UsageError(option + ": frequency " + cut_token(text) + " must be > 0 Hz");
}

// Strips spaces and tabs at both ends, which is what lets "1, 2" through. A blank item becomes
// empty, and parse_real then refuses it as not a number.
std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t");
  if (b == std::string::npos) return "";
  const auto e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// Point k of n evenly spaced from a to b: measured from the nearer end, so
// both ends are exact and a midpoint between a and -a is exactly 0.
double line_point(double a, double b, long k, long n) {
  // With one point m below would be 0 and the division undefined; a line with N = 1 is just its
  // first end.
  if (n == 1) return a;
  const long m = n - 1;
  // From -100 to 100 with n = 5, m is 4: k = 1 gives -100 + 200 * 0.25 = -50 and k = 2 gives -100
  // + 200 * 0.5 = 0. From k = 3 on the other branch takes over, with 100 - 200 * 0.25 = 50.
  if (2 * k <= m) return a + (b - a) * (static_cast<double>(k) / static_cast<double>(m));
  return b - (b - a) * (static_cast<double>(m - k) / static_cast<double>(m));
}

// Counts above these are refused as typing errors: a survey keeps every result
// in memory (about 0.5 kB per receiver and frequency) until it writes them.
constexpr long max_line_points = 1000000;
// Normal doubles span about 616 decades, so at 1000 per decade the step count in
// decade_frequencies stays near 616000 and fits its cast to long.
constexpr long max_per_decade = 1000;
// Counts the receivers of all --at and --line options together, while max_line_points bounds a
// single --line.
constexpr std::size_t max_receivers = 1000000;
constexpr std::size_t max_frequencies = 100000;
// Bounds the product of receivers and frequencies. The two limits above would together allow 1e11
// evaluations, far past this one.
constexpr std::size_t max_evaluations = 2000000;

// Like parse_reals, but with lo to hi items. Callers look at the size of the result to learn
// whether the optional last value was given.
std::vector<double> parse_reals_between(const std::string& text, const std::string& option, std::size_t lo,
                                        std::size_t hi, const char* form) {
  const auto items = split_commas(text);
  if (items.size() < lo || items.size() > hi) {
    throw UsageError(option + ": expected " + form + ", got " + quoted_token(text, '\''));
  }
  std::vector<double> v;
  for (const auto& item : items) v.push_back(parse_real(item, option));
  return v;
}

// Refuses a value `v` (given as `item`) whose size lies outside [lo, hi];
// `what` names it, `unit` follows the bounds in the message.
void require_size_within(double v, double lo, double hi, const std::string& item, const std::string& option,
                         const char* what, const char* unit) {
  // The bounds apply to the size alone, so a negative current, moment or angle passes when its
  // magnitude does.
  const double a = std::fabs(v);
  if (a >= lo && a <= hi) return;
  // With no lower bound, as for the angles, the message gives only the upper one.
  const std::string range =
      lo == 0.0 ? "at most " + number_text(hi) : "between " + number_text(lo) + " and " + number_text(hi);
  throw UsageError(option + ": " + what + " " + quoted_token(trimmed(item), '\'') + " must be " + range + " " + unit +
                   " in size");
}

void require_position(double v, const std::string& item, const std::string& option) {
  // Exactly 0 is accepted although it lies below the minimum; what is refused is the gap between
  // them. With the limits of the help text, 0 and 1e-6 pass and 5e-7 does not.
  if (v == 0.0 || (std::fabs(v) >= min_position_m && std::fabs(v) <= max_position_m)) return;
  throw UsageError(option + ": the coordinate " + quoted_token(trimmed(item), '\'') + " must be 0 or between " +
                   number_text(min_position_m) + " and " + number_text(max_position_m) + " m in size");
}

void require_angle(double v, const std::string& item, const std::string& option, const char* what) {
  require_size_within(v, 0.0, max_angle_deg, item, option, what, "degrees");
}

// The options of sources, rotation, EDI files, extra columns and sections.
void parse_source_option(Options& o, const std::string& arg, const std::string& value, const char* form) {
  if (arg == "--source") {
    const auto v = parse_reals_between(value, arg, 4, 5, form);
    // A missing fifth value means 1 A, the default that the help text promises.
    const sources::GroundedWire w{v[0], v[1], v[2], v[3], v.size() == 5 ? v[4] : 1.0};
    // The electrodes first: beyond the range the wire's length is not finite.
    const auto items = split_commas(value);
    // v and items come from the same split of the same text, so items[k] is what the user typed
    // for v[k] and can be quoted in the message.
    for (std::size_t k = 0; k < 4; ++k) require_position(v[k], items[k], arg);
    try {
      sources::validate(w);
    } catch (const std::invalid_argument& e) {
      // std::invalid_argument becomes a UsageError here, so that it is reported as a bad command
      // line, with the option and its value in front.
      throw UsageError(arg + " " + cut_token(value) + ": " + e.what());
    }
    if (v.size() == 5) {
      require_size_within(v[4], min_source_strength, max_source_strength, items[4], arg, "the current", "A");
    }
    // With the 0.001 m of the help text, electrodes at (0, 0) and (0.0003, 0.0004) are 0.0005 m
    // apart and are refused. The negated test also catches a NaN length.
    if (!(std::hypot(w.x1 - w.x0, w.y1 - w.y0) >= min_wire_length_m)) {
      throw UsageError(arg + " " + cut_token(value) + ": the electrodes must be at least " +
                       number_text(min_wire_length_m) + " m apart");
    }
    o.sources.push_back(w);
  } else if (arg == "--dipole") {
    const auto v = parse_reals_between(value, arg, 3, 4, form);
    const sources::PointDipole d{v[0], v[1], v[2], v.size() == 4 ? v[3] : 1.0};
    // The order is the reverse of the wire's: what validate refuses is reported before a
    // coordinate, azimuth or moment out of range.
    try {
      sources::validate(d);
    } catch (const std::invalid_argument& e) {
      throw UsageError(arg + " " + cut_token(value) + ": " + e.what());
    }
    const auto items = split_commas(value);
    require_position(v[0], items[0], arg);
    require_position(v[1], items[1], arg);
    require_angle(v[2], items[2], arg, "the azimuth");
    if (v.size() == 4) {
      require_size_within(v[3], min_source_strength, max_source_strength, items[3], arg, "the moment", "A m");
    }
    o.sources.push_back(d);
  } else if (arg == "--edi") {
    // An empty edi_dir can stand for "not given" because parse_options refuses empty values before
    // it calls this function.
    if (!o.edi_dir.empty()) throw UsageError("--edi given more than once");
    o.edi_dir = value;
  } else if (arg == "--edi-floor") {
    const auto v = parse_reals_between(value, arg, 1, 2, form);
    for (double f : v) {
      // Both ends are excluded: a floor of exactly 0 or 1 is refused.
      if (!(f > 0.0 && f < 1.0)) {
        throw UsageError(arg + ": an error floor lies between 0 and 1, got " + quoted_token(value, '\''));
      }
    }
    o.edi_floor_z = v[0];
    // One value serves both floors: "0.02" sets 0.02 for Z and for the tipper, "0.02,0.05" sets
    // them apart.
    o.edi_floor_t = v.size() == 2 ? v[1] : v[0];
  } else if (arg == "--rotate") {
    // A flag of its own is needed, since 0 degrees is a valid angle and cannot mark a missing
    // option.
    if (o.have_rotate) throw UsageError("--rotate given more than once");
    o.rotate_deg = parse_real(value, arg);
    require_angle(o.rotate_deg, value, arg, "the angle");
    o.have_rotate = true;
  } else if (arg == "--columns") {
    // Groups are only ever switched on, so repeated options add up: "--columns det --columns pt"
    // asks for both.
    for (const auto& item : split_commas(value)) {
      const std::string g = trimmed(item);
      if (g == "det") {
        o.det_columns = true;
      } else if (g == "pt") {
        o.phase_tensor_columns = true;
      } else if (g == "tipper") {
        o.tipper_columns = true;
      } else if (g == "all") {
        o.det_columns = o.phase_tensor_columns = o.tipper_columns = true;
      } else {
        throw UsageError(arg + ": unknown column group " + quoted_token(item, '\'') + " (det, pt, tipper or all)");
      }
    }
  } else if (arg == "--section-axis") {
    // The word must match exactly, in lower case and without spaces, unlike the items of
    // --columns, which are trimmed first.
    if (value == "frequency") {
      o.section_period = false;
    } else if (value == "period") {
      o.section_period = true;
    } else {
      throw UsageError(arg + ": expected frequency or period, got " + quoted_token(value, '\''));
    }
  }
}

// Compares the last four characters without regard to case, so "a.SVG" passes. A name that is
// nothing but ".svg" passes too.
bool ends_with_svg(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  // std::tolower is undefined for negative values other than EOF, and a byte of a non-ASCII name
  // may be negative as a plain char; hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".svg";
}

// Holds the number of sources against the outputs that need a tensor. No source at all passes,
// because survey_sources then supplies a pair. With one source the message names only the first
// offender, in the order --edi, --rotate, --columns.
void check_source_options(const Options& o) {
  if (o.sources.size() > 2) {
    throw UsageError("--source/--dipole: at most two sources (the tensor is formed from two), got " +
                     std::to_string(o.sources.size()));
  }
  if (o.sources.size() == 1) {
    const char* needs = nullptr;
    if (!o.edi_dir.empty()) {
      needs = "--edi";
    } else if (o.have_rotate) {
      needs = "--rotate";
    } else if (o.det_columns || o.phase_tensor_columns || o.tipper_columns) {
      needs = "--columns";
    }
    if (needs != nullptr) {
      throw UsageError(std::string(needs) +
                       " needs the impedance tensor, which needs two sources; only one --source/--dipole given");
    }
  }
}

}  // namespace

// parse_options does not call this, so the code that uses the options has to. No plot path at all
// and "-" both pass; other names must end in .svg.
void check_plot_name(const Options& o) {
  if (!o.plot_path.empty() && o.plot_path != "-" && !ends_with_svg(o.plot_path)) {
    throw UsageError("--plot " + shown_path(o.plot_path) +
                     ": the plot is an SVG picture; give a file name ending in .svg");
  }
}

// Without sources on the command line this gives two unit dipoles at the origin, at azimuths 0 and
// 90 degrees, so there are two sources to form a tensor from. The options themselves stay
// unchanged, with their list still empty.
std::vector<sources::Source> survey_sources(const Options& o) {
  if (!o.sources.empty()) return o.sources;
  return {sources::PointDipole{0.0, 0.0, 0.0, 1.0}, sources::PointDipole{0.0, 0.0, 90.0, 1.0}};
}

// The one reader of real numbers for the options. The result is finite and either 0 or a normal
// double; ranges that belong to one option are left to the callers. Messages quote the raw text,
// spaces included, so users see what they typed.
double parse_real(const std::string& raw, const std::string& option) {
  const std::string text = trimmed(raw);
  double v = 0.0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // One sign at most: "+-1" is a typing slip, not -1.
  if (first != last && *first == '+') ++first;
  // first has moved only if a plus was skipped, so "-1" passes and "+-1" does not.
  const bool signed_twice = first != text.data() && first != last && (*first == '-' || *first == '+');
  // The general format takes both "0.001" and "1e-3". std::from_chars ignores the locale, so the
  // decimal point is a point everywhere.
  const auto [ptr, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // std::from_chars also accepts "inf" and "nan", which only the isfinite test turns away. A value
  // too large for a double, such as "1e400", sets ec.
  if (text.empty() || signed_twice || ec != std::errc() || ptr != last || !std::isfinite(v)) {
    throw UsageError(option + ": " + quoted_token(raw, '\'') + " is not a number");
  }
  // A subnormal value would end the run in a floating-point trap later.
  if (v != 0.0 && std::fabs(v) < std::numeric_limits<double>::min()) {
    throw UsageError(option + ": " + quoted_token(raw, '\'') + " is too small (below 2.2e-308 in size)");
  }
  return v;
}

std::vector<double> default_frequencies() {
  std::vector<double> f;
  // k = 0 gives 10^4 and k = 8 gives 10^-4: nine values from high to low, as the help text lists
  // them.
  for (int k = 0; k <= 8; ++k) f.push_back(std::pow(10.0, static_cast<double>(4 - k)));
  return f;
}

// Steps down from FMAX in equal steps of the logarithm. FMIN 1, FMAX 100 and 2 per decade give a
// span of 4 and the values 100, 31.6, 10, 3.16 and 1. When FMIN is off the grid the list stops
// above it: FMIN 2, FMAX 100 and 1 per decade give 100 and 10 only.
std::vector<double> decade_frequencies(double fmin, double fmax, long per_decade) {
  const std::string opt = "--decades";
  // parse_options has made this test already; it is repeated for other callers, because std::log10
  // below needs positive arguments.
  if (!(fmin > 0.0)) throw UsageError(opt + ": FMIN must be > 0 Hz");
  if (!(fmax >= fmin)) throw UsageError(opt + ": FMAX must not be below FMIN");
  const double top = std::log10(fmax);
  const double span = (top - std::log10(fmin)) * static_cast<double>(per_decade);
  // The small addend absorbs rounding in the logarithms: a span that should be 3 but comes out a
  // hair below would otherwise lose its last step.
  const long steps = static_cast<long>(std::floor(span + 1e-9));
  // Tested before memory is reserved. FMAX is counted apart from the steps, so 100000 steps make
  // 100001 values, which parse_options then refuses by its own total.
  if (steps > 100000) throw UsageError(opt + ": more than 100000 frequencies");
  std::vector<double> f;
  f.reserve(static_cast<std::size_t>(steps) + 1);
  // Stored as given, since 10 to the power log10(fmax) may differ in the last digits. When FMIN
  // equals FMAX there are no steps and this is the whole list.
  f.push_back(fmax);
  for (long j = 1; j <= steps; ++j) {
    if (j == steps && std::fabs(span - static_cast<double>(steps)) <= 1e-9) {
      f.push_back(fmin);  // the grid ends on FMIN: keep the value as given
    } else {
      // Each value is computed from the top and not from its neighbour, so rounding errors do not
      // build up along the grid.
      f.push_back(std::pow(10.0, top - static_cast<double>(j) / static_cast<double>(per_decade)));
    }
  }
  return f;
}

// `args` leaves out the program name. --help and --version do not end the loop, so a bad option
// before or after them is still an error. An Options value that comes back without help or version
// set has passed all the checks at the end.
Options parse_options(const std::vector<std::string>& args) {
  Options o;
  // The flags record that an option was given, which the stored value cannot show when it equals
  // the default, as with "--integration auto".
  bool have_threads = false;
  bool have_integration = false;
  bool have_freqs = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (arg == "--help" || arg == "-h") {
      o.help = true;
      continue;
    }
    if (arg == "--version") {
      o.version = true;
      continue;
    }
    if (arg == "--stop-on-failure") {
      o.stop_on_failure = true;
      continue;
    }
    // There are no positional arguments: plain words, single-dash options other than -h, and a
    // bare "--" are refused here. The switches above match the whole argument, so "--help=x" gets
    // past this test and fails as an unknown option below.
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      throw UsageError("unexpected argument " + quoted_token(arg, '\''));
    }
    std::string value;
    bool inline_value = false;
    // Only the first "=" splits, so "--csv=a=b.csv" keeps "a=b.csv" as its value.
    if (const auto eq = arg.find('='); eq != std::string::npos) {
      value = arg.substr(eq + 1);
      arg = arg.substr(0, eq);
      inline_value = true;
    }
    // Holds the options that take a value, each with the form shown in error messages. The
    // switches without a value are handled above and must not be listed here.
    static const char* const known[][2] = {{"--model", "FILE"},
                                           {"--at", "X,Y"},
                                           {"--line", "X0,Y0,X1,Y1,N"},
                                           {"--freqs", "F1,F2,..."},
                                           {"--decades", "FMIN,FMAX,PER_DECADE"},
                                           {"--csv", "FILE"},
                                           {"--plot", "FILE.svg"},
                                           {"--threads", "N"},
                                           {"--integration", "auto|hankel|polar|grid|accurate"},
                                           {"--source", "X0,Y0,X1,Y1[,CURRENT]"},
                                           {"--dipole", "X,Y,AZIMUTH_DEG[,MOMENT]"},
                                           {"--edi", "DIR"},
                                           {"--edi-floor", "Z_FLOOR[,T_FLOOR]"},
                                           {"--rotate", "DEG"},
                                           {"--columns", "GROUP,..."},
                                           {"--section-axis", "frequency|period"},
                                           {"--models", "DIR"},
                                           {"--model-list", "FILE"},
                                           {"--model-batch", "FILE"}};
    const char* form = nullptr;
    for (const auto& k : known) {
      if (arg == k[0]) form = k[1];
    }
    if (form == nullptr) throw UsageError("unknown option " + quoted_token(arg, '\''));
    if (!inline_value) {
      if (i + 1 >= args.size()) throw UsageError(arg + " needs a value " + form);
      // Advancing i uses up the next argument, so the loop does not read it as an option. A value
      // such as "-5,3" gets through, because only a double dash is taken for an option.
      value = args[++i];
      // "--csv --plot out.svg": the value was forgotten, and the next option
      // must not become a file name.  --csv=--plot or ./--plot names such a file.
      if (value.rfind("--", 0) == 0) {
        throw UsageError(arg + " needs a value " + form + ", got the option " + quoted_token(value, '\'') +
                         " (write " + arg + "=" + cut_token(value) + " if that is the value)");
      }
    }
    // Catches "--csv=" as well as an empty argument. The tests for repeated options below rely on
    // it: an empty path there means that the option has not been seen.
    if (value.empty()) throw UsageError(arg + " needs a value " + form);

    if (arg == "--model") {
      if (!o.model_path.empty()) throw UsageError("--model given more than once");
      o.model_path = value;
    } else if (arg == "--models") {
      // The three batch options share one list, so they can be mixed and repeated, and their order
      // on the command line is kept.
      o.model_sources.push_back({ModelSource::directory, value});
    } else if (arg == "--model-list") {
      o.model_sources.push_back({ModelSource::list, value});
    } else if (arg == "--model-batch") {
      o.model_sources.push_back({ModelSource::batch_file, value});
    } else if (arg == "--at") {
      const auto v = parse_reals(value, arg, 2, form);
      const auto items = split_commas(value);
      require_position(v[0], items[0], arg);
      require_position(v[1], items[1], arg);
      o.receivers.push_back({v[0], v[1]});
    } else if (arg == "--line") {
      // parse_reals does not fit here: the fifth item is a count, which parse_count must read so
      // that "2.5" points are refused.
      const auto items = split_commas(value);
      if (items.size() != 5) throw UsageError(arg + ": expected " + form + ", got " + quoted_token(value, '\''));
      const double x0 = parse_real(items[0], arg), y0 = parse_real(items[1], arg);
      const double x1 = parse_real(items[2], arg), y1 = parse_real(items[3], arg);
      require_position(x0, items[0], arg);
      require_position(y0, items[1], arg);
      require_position(x1, items[2], arg);
      require_position(y1, items[3], arg);
      const long n = parse_count(trimmed(items[4]), arg, "the number of points N", max_line_points);
      for (long k = 0; k < n; ++k) o.receivers.push_back({line_point(x0, x1, k, n), line_point(y0, y1, k, n)});
    } else if (arg == "--freqs") {
      // Values are appended in the order given and repeats are kept, so several --freqs and
      // --decades options add up to one list.
      for (const auto& item : split_commas(value)) {
        const double f = parse_real(item, arg);
        require_positive_frequency(f, arg, trimmed(item));
        o.freqs.push_back(f);
      }
      have_freqs = true;
    } else if (arg == "--decades") {
      const auto items = split_commas(value);
      if (items.size() != 3) throw UsageError(arg + ": expected " + form + ", got " + quoted_token(value, '\''));
      const double fmin = parse_real(items[0], arg);
      const double fmax = parse_real(items[1], arg);
      require_positive_frequency(fmin, arg, trimmed(items[0]));
      require_positive_frequency(fmax, arg, trimmed(items[1]));
      // PER_DECADE is bounded before decade_frequencies uses it as a factor and a divisor.
      const long per = parse_count(trimmed(items[2]), arg, "PER_DECADE", max_per_decade);
      for (double f : decade_frequencies(fmin, fmax, per)) o.freqs.push_back(f);
      have_freqs = true;
    }
    // Tested inside the loop, so a series of long --line options ends at the one that passes the
    // total, before the rest are stored.
    if (o.receivers.size() > max_receivers) {
      throw UsageError(arg + ": more than " + std::to_string(max_receivers) + " receivers in all");
    }
    if (o.freqs.size() > max_frequencies) {
      throw UsageError(arg + ": more than " + std::to_string(max_frequencies) + " frequencies in all");
    }
    if (arg == "--csv") {
      if (!o.csv_path.empty()) throw UsageError("--csv given more than once");
      o.csv_path = value;
    } else if (arg == "--plot") {
      if (!o.plot_path.empty()) throw UsageError("--plot given more than once");
      o.plot_path = value;
    } else if (arg == "--integration") {
      if (have_integration) throw UsageError("--integration given more than once");
      if (value == "auto") {
        o.integration = csamt1d::Integration::automatic;
      } else if (value == "accurate") {
        o.integration = csamt1d::Integration::accurate;
      } else if (value == "hankel") {
        o.integration = csamt1d::Integration::hankel;
      } else if (value == "grid") {
        o.integration = csamt1d::Integration::grid;
      } else if (value == "polar") {
        o.integration = csamt1d::Integration::polar;
      } else {
        throw UsageError("--integration: expected auto, hankel, polar, grid or accurate, found " + quoted_token(value));
      }
      have_integration = true;
    } else if (arg == "--threads") {
      if (have_threads) throw UsageError("--threads given more than once");
      // parse_count has held the value to 1..max_threads, so the cast to unsigned keeps it. A
      // typed 0 is refused, though distribute takes a thread count of 0 to mean the default
      // number.
      o.threads = static_cast<unsigned>(parse_count(value, arg, "N", csamt1d::max_threads));
      have_threads = true;
    } else {
      // Options already handled in the first chain, such as --model and --at, also arrive here,
      // match no branch and pass through unchanged. A new entry in the table needs a branch in one
      // of the chains, or its value is dropped without a message.
      parse_source_option(o, arg, value, form);
    }
  }
  // Help and version need no model or receivers, so they return before the checks that would
  // demand them. The other fields may then be incomplete.
  if (o.help || o.version) return o;
  check_source_options(o);
  // From here on exactly one of the two must hold: a single model or a batch. This test refuses
  // neither, the next one refuses both.
  if (o.model_path.empty() && !o.batch()) throw UsageError("--model FILE is required (or a batch of models)");
  if (!o.model_path.empty() && o.batch()) {
    throw UsageError("--model FILE runs one model; give a batch with --models, --model-list or --model-batch alone");
  }
  if (o.batch() && !o.plot_path.empty()) {
    throw UsageError("--plot draws the curves of one model; it cannot be used with a batch of models");
  }
  if (o.batch() && o.source_survey()) {
    throw UsageError("--source, --dipole, --rotate, --columns and --edi survey one model; they cannot be used with a "
                     "batch of models");
  }
  if (o.receivers.empty()) throw UsageError("no receivers: give --at X,Y or --line X0,Y0,X1,Y1,N");
  // Has to come before the size test, so that the default frequencies are counted too.
  if (!have_freqs) o.freqs = default_frequencies();
  // With the nine default frequencies, 222222 receivers make 1999998 evaluations and pass, while
  // 250000 make 2250000 and are refused. The number of models in a batch does not enter the
  // product.
  if (o.receivers.size() * o.freqs.size() > max_evaluations) {
    throw UsageError("too large a survey: " + std::to_string(o.receivers.size()) + " receivers x " +
                     std::to_string(o.freqs.size()) + " frequencies; at most " + std::to_string(max_evaluations) +
                     " receiver-frequency evaluations");
  }
  return o;
}

// The number is the one csamt1d::version() reports, so tool and library show the same.
std::string version_text() { return std::string("csamt1d-survey ") + csamt1d::version() + "\n"; }

std::string usage_text() {
  // Printed as it stands. Limits, defaults and value forms are typed in by hand, so a change to a
  // constant, to default_frequencies or to the option table has to be repeated here. The text must
  // not contain a closing parenthesis followed by a double quote, which would end the raw string.
  return R"(Usage: csamt1d-survey --model FILE RECEIVER... [OPTION]...
  or:  csamt1d-survey BATCH... RECEIVER... [OPTION]...
  or:  csamt1d-survey --help | --version

Surface fields, impedance tensor, tipper, apparent resistivity and phase of the
x- and y-directed electric dipoles at the origin (or of the grounded wires and
dipoles of --source and --dipole) over the layered, anisotropic earth of FILE
(the parame.in format of csamt1d), at every receiver and frequency.

RECEIVER is --at X,Y or --line X0,Y0,X1,Y1,N; BATCH is --models DIR,
--model-list FILE or --model-batch FILE.  --plot, --source, --dipole,
--rotate, --columns and --edi survey one model, not a batch.  Under mpirun
(mpirun -np N csamt1d-survey ...) the same run is spread over N processes.

Options:
A value may also be given as --option=VALUE.
  --model FILE        earth model: layer count, then sigmat lamda thickness per
                      layer (S/m, -, m), sigmat lamda for the basement
  --models DIR        a batch: every model file in DIR (hidden files left
                      out), in name order; repeatable, in place of --model
  --model-list FILE   a batch: the model files named in FILE, one per line
                      (relative to FILE's directory; # starts a comment)
  --model-batch FILE  a batch: several models in one file, each after a line
                      "model NAME"
                      In a batch the CSV starts with a column naming the model.
  --at X,Y            a receiver at (X, Y) m; repeatable
  --line X0,Y0,X1,Y1,N
                      N receivers evenly spaced from (X0, Y0) to (X1, Y1) m,
                      both ends included; repeatable
  --freqs F1,F2,...   frequencies in Hz, in this order; repeatable
  --decades FMIN,FMAX,PER_DECADE
                      PER_DECADE frequencies per decade from FMAX down to FMIN Hz
                      Without --freqs or --decades: 10000 Hz down to 0.0001 Hz,
                      one per decade, as csamt1d computes.
  --csv FILE          one row per receiver and frequency ("-": standard output;
                      the default when neither --csv nor --plot is given)
  --plot FILE.svg     sounding curves: apparent resistivity and phase against
                      frequency, one panel pair for each of up to 4 receivers;
                      below them, for two or more receivers, pseudo-sections
                      of the scalar readings, Zxy and Zyx along the profile
  --threads N         worker threads, 1 to 4096 (default: one per core); under
                      mpirun the threads of each rank
  --stop-on-failure   end the survey at the first evaluation that fails, writing
                      nothing (default: go on, and give the failed rows empty
                      numbers and the reason in the status column)
  --integration auto|hankel|polar|grid|accurate
                      wavenumber integration: auto (default) takes hankel when
                      every layer is isotropic and the case lies in its range,
                      polar otherwise; hankel (isotropic earths only: Hankel
                      transforms of the TE and TM responses); polar (any
                      anisotropy: angular harmonics and order-n Hankel
                      transforms, directions and orders chosen from the earth;
                      an earth or receiver beyond its range is refused, naming
                      the layer or the receiver); both share one set of kernel
                      samples per frequency among the receivers and give an
                      error estimate per value in the CSV; grid is csamt1d's
                      fixed filter grid, its numbers bit for bit, no estimate;
                      accurate is another name for auto.  The CSV's integration
                      column names the path used: hankel, polar or grid.
  --source X0,Y0,X1,Y1[,CURRENT]
                      a grounded wire from electrode (X0, Y0) to (X1, Y1) m,
                      CURRENT amperes (default 1) from the first to the second;
                      |CURRENT| 1e-6 to 1e9 A, the electrodes 0.001 m apart
                      or more
  --dipole X,Y,AZIMUTH_DEG[,MOMENT]
                      a point dipole at (X, Y) m along AZIMUTH_DEG (from x
                      towards y, -360 to 360), MOMENT A m (default 1; 1e-6 to
                      1e9 in size)
                      One or two sources in all (default: the x- and y-directed
                      unit dipoles at the origin); two give the tensor.
                      Coordinates of receivers and sources: 0, or 1e-6 to 1e7 m
                      in size.
  --rotate DEG        tensor and tipper in axes turned DEG from x towards y
                      (-360 to 360)
  --columns GROUP,... extra CSV columns: det (determinant impedance), pt (phase
                      tensor), tipper (magnitude, induction arrows), all
  --edi DIR           one EDI file per receiver in DIR (created if missing)
  --edi-floor Z_FLOOR[,T_FLOOR]
                      EDI error floors: of Z relative to sqrt|Zxy Zyx|, of the
                      tipper absolute (default 0.01,0.01)
  --section-axis frequency|period
                      vertical axis of the pseudo-sections (default frequency)
  -h, --help          this text, on standard output
      --version       the version number, on standard output

Apparent resistivity |Z|^2/(omega mu0) in ohm m, phase arg(Z) in degrees under
exp(-i omega t) (uniform half-space: Zxy -45, Zyx 135 degrees).

With sources of its own the tool also writes the scalar CSAMT reading of each
source (E along it over H perpendicular), the number of dipole-field
evaluations and the wire quadrature's predicted error in every row.

Exit status:
  0  success
  1  internal error, or a fault of the run itself (no worker thread, no memory)
  2  bad command line (a value beyond its range), outputs that are the model
     file or each other, or a source of models given twice
  3  model file missing or malformed, or a model value that is not an earth
  4  a receiver closer than 0.01 m to a point source (0.02 m to a wire);
     or, after everything else is written, receivers where the two sources
     are parallel and give no tensor
  5  floating-point trap
  6  singular matrix (STOP 4444)
  7  an output file cannot be written
  8  a receiver or an earth beyond the range of the wavenumber integration
     used (the message names the receiver and the layer)
  129  interrupted by SIGHUP (no output file changed)
  130  interrupted by SIGINT (no output file changed)
  143  interrupted by SIGTERM (no output file changed)
Statuses 4 to 6 and 8 are per evaluation: the others are still computed and
written, and the status is that of the first failure.
A batch goes on past a refused model, names it, and ends with a summary of the
refused models and status 3 (the first failure's status when an evaluation failed).
)";
}

}  // namespace csamt::survey
