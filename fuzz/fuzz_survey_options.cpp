// Any bytes as the command line of csamt1d-survey, one argument per line:
// parse_options either returns options the survey can run with or refuses the
// command line with UsageError and a message.  Anything else (another
// exception, a crash, a sanitizer report, a hang, runaway memory) is a finding.
//
// A refusal's message is text a terminal shows as it is (terminal_plain): an
// echoed value with an escape sequence or a byte that is not UTF-8 is a
// finding.  Accepted options keep the stated ranges of positions, strengths,
// angles, threads and EDI floors.
//
// A command line with transmitters, a rotation, extra columns or EDI files
// (--source, --dipole, --rotate, --columns, --edi, --edi-floor) then runs the
// arithmetic of a source survey's row at its first receivers with the
// floating-point traps armed: each source's field from the unit-dipole fields
// (the wire quadrature for a wire), its scalar reading, the tensor of two
// sources turned by --rotate, the readings of the --columns groups and the EDI
// text with the --edi-floor floors.  The unit-dipole fields are the closed
// forms of a 1000 ohm m half-space at 0.1 Hz (tests/sources), taken up to an
// offset of 1e6 m as the Hankel and polar paths take them (20 skin depths of
// 50 km; a row reaching farther is refused as the survey refuses it); they are
// computed with the traps masked (their power series underflows harmlessly
// near the source) and checked normal.  A trap in the source arithmetic is a
// value the options let through that the survey cannot carry (a moment of
// 1e308 overflows every field, a dipole 1e300 m away underflows them).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "../tests/sources/halfspace_dipole.hpp"
#include "common/terminal_text.hpp"
#include "io/edi_writer.hpp"
#include "response/invariants.hpp"
#include "response/rotation.hpp"
#include "response/scalar_csamt.hpp"
#include "response/source_tensor.hpp"
#include "sources/source_field.hpp"
#include "survey/options.hpp"
#include "survey/source_survey.hpp"

#include "fuzz_checks.hpp"

const char* const fuzz_subject = "option parser";

namespace {

namespace sv = csamt::survey;

// The largest offset (m) the stand-in unit-dipole fields take, as the Hankel
// and polar paths do.
constexpr double stand_in_max_offset = 1e6;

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

bool position_in_range(double v) {
  return v == 0.0 || (std::fabs(v) >= sv::min_position_m && std::fabs(v) <= sv::max_position_m);
}
// A receiver of --line lies between two coordinates of the range, and rounds
// to a multiple of their last bits: 0, or far above the 1e-290 at which the
// sine of an offset's direction underflows the fields.
bool receiver_in_range(double v) { return v == 0.0 || (std::fabs(v) >= 1e-60 && std::fabs(v) <= sv::max_position_m); }
bool strength_in_range(double v) {
  return std::fabs(v) >= sv::min_source_strength && std::fabs(v) <= sv::max_source_strength;
}
bool angle_in_range(double v) { return std::fabs(v) <= sv::max_angle_deg; }

void check_sources(const sv::Options& o) {
  for (const auto& s : o.sources) {
    try {
      csamt::sources::validate(s);
    } catch (const std::invalid_argument& e) {
      require(false, "an accepted source that cannot exist:", e.what());
    }
    if (const auto* d = std::get_if<csamt::sources::PointDipole>(&s)) {
      require(position_in_range(d->x) && position_in_range(d->y), "a dipole beyond the position range");
      require(angle_in_range(d->azimuth_deg), "a dipole azimuth beyond the angle range");
      require(strength_in_range(d->moment), "a dipole moment beyond the strength range");
    } else {
      const auto& w = std::get<csamt::sources::GroundedWire>(s);
      require(position_in_range(w.x0) && position_in_range(w.y0) && position_in_range(w.x1) &&
                  position_in_range(w.y1),
              "an electrode beyond the position range");
      require(strength_in_range(w.current), "a wire current beyond the strength range");
      require(std::hypot(w.x1 - w.x0, w.y1 - w.y0) >= sv::min_wire_length_m, "a wire shorter than the shortest");
    }
  }
}

void check_options(const sv::Options& o) {
  if (o.help || o.version) return;
  require(!o.model_path.empty() || o.batch(), "neither a model path nor a batch");
  require(o.model_path.empty() || !o.batch(), "both a model path and a batch");
  require(!o.batch() || o.plot_path.empty(), "a plot of a batch");
  for (const auto& s : o.model_sources) require(!s.path.empty(), "a batch source without a path");
  require(!o.receivers.empty(), "no receivers");
  require(!o.freqs.empty(), "no frequencies");
  for (const auto& r : o.receivers) {
    require(receiver_in_range(r.x) && receiver_in_range(r.y), "a receiver beyond the position range");
  }
  for (double f : o.freqs) {
    require(std::isfinite(f) && f > 0.0, "frequency not finite and positive", std::to_string(f));
  }
  require(o.threads <= csamt1d::max_threads, "thread count beyond max_threads", std::to_string(o.threads));
  require(o.sources.size() <= 2, "more than two sources");
  check_sources(o);
  require(o.edi_floor_z > 0.0 && o.edi_floor_z < 1.0 && o.edi_floor_t > 0.0 && o.edi_floor_t < 1.0,
          "EDI error floor outside (0, 1)");
  require(o.sources.size() != 1 || (o.edi_dir.empty() && !o.have_rotate), "a tensor option with one source");
  require(angle_in_range(o.rotate_deg), "a rotation beyond the angle range");
}

// No number of a text is "nan" or "inf" (tokens between blanks, line ends,
// '=' and ',', any sign and case).
void require_finite_text(const std::string& text, const char* what) {
  std::string token;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (c != ' ' && c != '\n' && c != '=' && c != ',' && c != '\t') {
      token += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      continue;
    }
    const std::string t = !token.empty() && (token[0] == '-' || token[0] == '+') ? token.substr(1) : token;
    require(t.rfind("nan", 0) != 0 && t != "inf" && t != "infinity", what, token);
    token.clear();
  }
}

// The arithmetic of one row of a source survey at each of the first receivers.
void run_source_rows(const sv::Options& o) {
  const std::vector<csamt::sources::Source> srcs = sv::survey_sources(o);
  const std::vector<sv::Receiver> receivers(o.receivers.begin(),
                                            o.receivers.begin() + static_cast<std::ptrdiff_t>(
                                                                      std::min<std::size_t>(o.receivers.size(), 3)));
  try {
    sv::check_source_receivers(receivers, srcs);
  } catch (const csamt1d::ReceiverError&) {
    return;  // the survey refuses it before computing
  }
  const csamt_test::HalfSpaceDipole earth{1e-3, 0.1};
  const csamt::sources::UnitDipoleFields unit = [&earth](double dx, double dy) {
    require(!csamt1d::within_guard(dx, dy), "a unit-dipole field asked for inside the guard circle");
    // The Hankel and polar paths refuse offsets beyond their range, and the
    // survey refuses the row ("refused point").
    if (std::hypot(dx, dy) > stand_in_max_offset) throw csamt1d::IntegrationError("offset beyond 1e6 m");
    csamt1d::Fields f{};
    {
      const MaskedTraps stand_in;
      f = earth(dx, dy);
    }
    const auto normal = [](csamt1d::cplx v) {
      return (v.real() == 0.0 || std::isnormal(v.real())) && (v.imag() == 0.0 || std::isnormal(v.imag()));
    };
    for (const csamt1d::DipoleFields* d : {&f.x, &f.y}) {
      for (csamt1d::cplx v : {d->ex, d->ey, d->hx, d->hy, d->hz}) require(normal(v), "a stand-in field not normal");
    }
    return f;
  };
  csamt::sources::WireQuadrature q;
  q.min_distance = 2.0 * csamt1d::guard_radius;
  q.skin_depth = std::sqrt(2.0 / (2.0 * csamt1d::pi * earth.freq * csamt1d::mu0 * earth.sigma));
  const bool tensor = srcs.size() == 2;

  csamt::io::EdiStation station;
  station.name = "R001";
  station.rotation_deg = o.rotate_deg;
  station.date = "2026-01-01";
  for (const sv::Receiver& r : receivers) {
    const ArmedTraps armed;
    std::vector<csamt1d::DipoleFields> fields;
    double quadrature_error = 0.0;
    bool refused = false;
    for (const auto& s : srcs) {
      csamt::sources::SourceField sf;
      try {
        sf = csamt::sources::source_field(s, r.x, r.y, unit, q);
      } catch (const csamt1d::ReceiverError& e) {
        require(false, "a receiver refused by the quadrature after the survey's check took it:", e.what());
      } catch (const csamt1d::IntegrationError&) {
        refused = true;
        break;
      }
      fields.push_back(sf.f);
      quadrature_error = std::max(quadrature_error, sf.quadrature_error);
      try {
        const auto scalar = csamt::response::scalar_csamt(sf.f, csamt::sources::azimuth_deg(s), earth.freq);
        require(std::isfinite(scalar.rho_a) && std::isfinite(scalar.phase_deg), "a scalar reading not finite");
      } catch (const std::domain_error&) {
      }
    }
    if (refused || !tensor) continue;
    csamt::io::EdiRecord rec;
    rec.freq = earth.freq;
    try {
      const csamt::response::SourceTensor two = csamt::response::tensor_from_sources(fields[0], fields[1]);
      const csamt1d::Tensor t = csamt::response::rotate(two.tensor, o.rotate_deg);
      if (o.det_columns) {
        const auto d = csamt::response::determinant_impedance(t, earth.freq);
        require(std::isfinite(d.rho_a) && std::isfinite(d.phase_deg), "a determinant reading not finite");
      }
      if (o.phase_tensor_columns) {
        const auto p = csamt::response::phase_tensor(t);
        require(std::isfinite(p.strike_deg) && std::isfinite(p.phi_max_deg), "a phase-tensor reading not finite");
      }
      if (o.tipper_columns) {
        const auto a = csamt::response::induction_arrows(t);
        require(std::isfinite(a.real_length) && std::isfinite(a.imag_azimuth_deg), "an induction arrow not finite");
      }
      rec.tensor = t;
      rec.rel_error = quadrature_error / two.sine;
    } catch (const csamt::response::SingularSourcesError&) {
      // no tensor here: the EDI record holds the EMPTY value
    }
    station.x = r.x;
    station.y = r.y;
    station.records.push_back(rec);
  }
  if (!tensor || (o.edi_dir.empty() && !o.have_rotate)) return;
  const ArmedTraps armed;
  const std::string text = csamt::io::edi_text(station, {o.edi_floor_z, o.edi_floor_t});
  require_finite_text(text, "an EDI file with a number that is not finite");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> args = arguments(data, size);
  try {
    const sv::Options o = sv::parse_options(args);
    check_options(o);
    if (!o.help && !o.version && o.source_survey()) run_source_rows(o);
  } catch (const sv::UsageError& e) {
    require(e.what()[0] != '\0', "empty usage message");
    require(csamt::terminal_plain(e.what()), "a usage message a terminal would act on:",
            csamt::terminal_safe(e.what()));
  }
  // Each single argument also as the value of a number parser.
  for (const std::string& a : args) {
    try {
      const double v = sv::parse_real(a, "--at");
      require(std::isfinite(v), "parse_real gave a value that is not finite");
    } catch (const sv::UsageError&) {
    }
  }
  return 0;
}
