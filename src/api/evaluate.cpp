// Evaluations of the library API: each one builds its own earth value from the
// validated model, so evaluations share nothing and may run side by side.
//
// The core is written for a process that traps division by zero, overflow,
// underflow and invalid operation (the programs arm those traps, and no
// evaluation they accept raises any of them).  The library must not depend on
// that: around each evaluation the four exception flags are cleared, tested
// afterwards, and the caller's flags put back; a raised flag or a result that
// is not finite becomes a csamt1d::NumericalError naming receiver and frequency.
#include <cfenv>
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "common/constants.hpp"
#include "common/number_text.hpp"
#include "csamt1d/csamt1d.hpp"
#include "earth/earth.hpp"
#include "hankel/hankel.hpp"
#include "polar/polar.hpp"
#include "response/tensor.hpp"
#include "response/tensor_errors.hpp"
#include "synthesis/fields.hpp"

namespace csamt1d {

using csamt::number_text;

namespace {

bool finite(cplx z) { return std::isfinite(z.real()) && std::isfinite(z.imag()); }

bool finite(const DipoleFields& d) {
  return finite(d.ex) && finite(d.ey) && finite(d.hx) && finite(d.hy) && finite(d.hz);
}

std::string at_text(double x, double y, double freq) {
  return "receiver at (" + number_text(x) + ", " + number_text(y) + ") m, " + number_text(freq) + " Hz";
}

constexpr int watched_flags = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW | FE_UNDERFLOW;

// Clears the four watched flags of the calling thread for its lifetime and
// puts the caller's back when it ends.
class FlagWatch {
 public:
  FlagWatch() noexcept {
    saved_bits_ = std::fetestexcept(watched_flags);
    if (saved_bits_ != 0) std::fegetexceptflag(&saved_, watched_flags);
    std::feclearexcept(watched_flags);
  }
  ~FlagWatch() {
    std::feclearexcept(watched_flags);
    if (saved_bits_ != 0) std::fesetexceptflag(&saved_, watched_flags);
  }
  FlagWatch(const FlagWatch&) = delete;
  FlagWatch& operator=(const FlagWatch&) = delete;

  // Names of the flags raised since construction, "" when none.
  static std::string raised() {
    const int r = std::fetestexcept(watched_flags);
    std::string names;
    const auto add = [&](int flag, const char* name) {
      if ((r & flag) == 0) return;
      if (!names.empty()) names += ", ";
      names += name;
    };
    add(FE_OVERFLOW, "overflow");
    add(FE_UNDERFLOW, "underflow");
    add(FE_DIVBYZERO, "division by zero");
    add(FE_INVALID, "invalid operation");
    return names;
  }

 private:
  int saved_bits_ = 0;
  std::fexcept_t saved_{};
};

// Runs `compute` under a FlagWatch; a raised flag, a non-finite result
// (`is_finite(result)` false) or a singular mode matrix becomes a
// NumericalError (SingularMatrixError) naming the receiver and frequency.
template <class Compute, class IsFinite>
auto watched(double x, double y, double freq, Compute&& compute, IsFinite&& is_finite) {
  const FlagWatch watch;
  try {
    auto result = compute();
    const std::string flags = FlagWatch::raised();
    if (!flags.empty()) {
      throw NumericalError(at_text(x, y, freq) + ": floating-point " + flags +
                           " in the evaluation (the model is outside the range the computation can take)");
    }
    if (!is_finite(result)) throw NumericalError(at_text(x, y, freq) + ": the result is not finite");
    return result;
  } catch (const SingularMatrixError& e) {
    throw SingularMatrixError(at_text(x, y, freq) + ": " + e.what());
  }
}

Fields unchecked_fields(const Model& model, double x, double y, double freq, std::ostream* messages) {
  const csamt::Earth earth(model.layers(), freq);
  return csamt::integrate(earth, x, y, messages);
}

// Fields and their estimates by one of the estimating integrations.
struct EstimatedFields {
  Fields fields;
  FieldErrors field_errors;
  TensorErrors tensor_errors;
};

// Scaled estimates (of the largest |E| or |H| of a dipole, as the Hankel and
// the polar path return them) as absolute bounds of every component of that
// dipole, and their propagation to the tensor and the tipper.
EstimatedFields from_scaled(const Fields& fields, double error_e, double error_h) {
  EstimatedFields out;
  out.fields = fields;
  const auto bounds = [&](const DipoleFields& d) {
    const double se = std::max(std::abs(d.ex), std::abs(d.ey));
    const double sh = std::max({std::abs(d.hx), std::abs(d.hy), std::abs(d.hz)});
    const double ee = error_e * se, eh = error_h * sh;
    return DipoleErrors{ee, ee, eh, eh, eh};
  };
  out.field_errors = {bounds(out.fields.x), bounds(out.fields.y)};
  out.tensor_errors = csamt::response::propagate_tensor_errors(out.fields, out.field_errors);
  return out;
}

EstimatedFields from_hankel(const csamt::hankel::Result& h) {
  return from_scaled(h.fields, h.error_e, h.error_h);
}

EstimatedFields from_polar(const csamt::polar::Result& p) {
  return from_scaled(p.fields, p.error_e, p.error_h);
}

// The polar path takes receivers up to 1000 km from the source.
constexpr double polar_max_distance = 1e6;

// Both estimating paths end at k0 r = hankel::max_k0_distance: beyond it
// their estimates do not bound the error (tools/range/range_unrefused.out), so the
// receiver is refused before any kernel is sampled.
void require_air_offset(double x, double y, double freq) {
  const double k0r = 2.0 * pi * freq * std::sqrt(mu0 * eps0) * std::hypot(x, y);
  if (k0r <= csamt::hankel::max_k0_distance) return;
  throw IntegrationError(at_text(x, y, freq) + ": k0 r = " + csamt::number_text(k0r) +
                         " (the air's wavenumber times the distance from the source) exceeds 200, the end of the "
                         "measured range of the hankel and polar integrations");
}

void require_polar(double x, double y, double freq) {
  if (std::hypot(x, y) > polar_max_distance) {
    throw IntegrationError(at_text(x, y, freq) +
                           ": the distance from the source exceeds 1e6 m, the end of the range of the hankel and "
                           "polar integrations");
  }
  require_air_offset(x, y, freq);
}

// The directions and orders of the polar path for this earth, by the polar
// path's own rule (csamt::polar::options_for).  An earth beyond what that rule
// can make converge is refused there with a std::invalid_argument naming the
// layer; it becomes an IntegrationError naming the receiver and frequency as
// well.  The one place that calls the rule.
csamt::polar::Options polar_options(const csamt::Earth& earth, double x, double y, double freq) {
  try {
    return csamt::polar::options_for(earth);
  } catch (const std::invalid_argument& e) {
    throw IntegrationError(at_text(x, y, freq) + ": " + e.what());
  }
}

EstimatedFields unchecked_polar(const Model& model, double x, double y, double freq) {
  require_polar(x, y, freq);
  const csamt::Earth earth(model.layers(), freq);
  return from_polar(csamt::polar::fields(earth, {{x, y}}, polar_options(earth, x, y, freq))[0]);
}

void require_hankel(const Model& model, double x, double y, double freq) {
  if (hankel_applies(model, x, y, freq)) {
    require_air_offset(x, y, freq);
    return;
  }
  throw IntegrationError(at_text(x, y, freq) +
                         ": the Hankel integration needs isotropic layers (anisotropy 1), conductivities in "
                         "[1e-8, 1e6] S/m, thicknesses in [1e-3, 1e6] m, a frequency in [1e-6, 1e6] Hz and a "
                         "distance from the source in [0.01, 1e6] m");
}

EstimatedFields unchecked_hankel(const Model& model, double x, double y, double freq) {
  require_hankel(model, x, y, freq);
  return from_hankel(csamt::hankel::fields(csamt::Earth(model.layers(), freq), {{x, y}})[0]);
}

Fields chosen_fields(const Model& model, double x, double y, double freq, std::ostream* messages,
                     Integration integration) {
  switch (resolve_integration(model, x, y, freq, integration)) {
    case Integration::grid:
      return unchecked_fields(model, x, y, freq, messages);
    case Integration::hankel:
      return unchecked_hankel(model, x, y, freq).fields;
    default:
      return unchecked_polar(model, x, y, freq).fields;
  }
}

Tensor unchecked_tensor(const Fields& f) {
  const csamt::TensorResults z = csamt::impedance_tensor(f);
  return {z[0], z[1], z[2], z[3], z[4], z[5]};
}

bool fields_finite(const Fields& f) { return finite(f.x) && finite(f.y); }

bool tensor_finite(const Tensor& t) {
  return finite(t.zxx) && finite(t.zxy) && finite(t.zyx) && finite(t.zyy) && finite(t.a) && finite(t.b);
}

void check_frequency(double freq) {
  if (!(std::isfinite(freq) && freq > 0.0)) {
    throw std::invalid_argument("frequency " + number_text(freq) + " Hz must be finite and > 0");
  }
}

}  // namespace

void check_receiver(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    throw ReceiverError("receiver at (" + number_text(x) + ", " + number_text(y) +
                        ") m: the coordinates must be finite");
  }
  if (within_guard(x, y)) {
    throw ReceiverError("receiver at (" + number_text(x) + ", " + number_text(y) + ") m lies within " +
                        number_text(guard_radius) + " m of the source");
  }
}

Fields fields(const Model& model, double x, double y, double freq, std::ostream* messages,
              Integration integration) {
  check_receiver(x, y);
  check_frequency(freq);
  return watched(
      x, y, freq, [&] { return chosen_fields(model, x, y, freq, messages, integration); }, fields_finite);
}

Tensor impedance_tensor(const Fields& f) { return unchecked_tensor(f); }

Tensor tensor(const Model& model, double x, double y, double freq, std::ostream* messages,
              Integration integration) {
  check_receiver(x, y);
  check_frequency(freq);
  return watched(
      x, y, freq,
      [&] { return unchecked_tensor(chosen_fields(model, x, y, freq, messages, integration)); }, tensor_finite);
}

double apparent_resistivity(cplx z, double freq) {
  // |Z|^2 / (omega mu0) with the modulus scaled by a power of two first, so
  // that a tiny element (one that vanishes by symmetry, say) gives 0 instead
  // of squaring into the subnormal range.  The scaling is exact: in the normal
  // range the result is bit for bit (re^2 + im^2) / (omega mu0).
  const double a = std::fabs(z.real());
  const double b = std::fabs(z.imag());
  const double m = a > b ? a : b;
  const double n = a > b ? b : a;
  if (m == 0.0) return 0.0;
  // A non-finite element (an evaluation that left the range, reported by the
  // caller's check) passes through; ilogb of it has no exponent to scale by.
  if (!std::isfinite(m)) return m;
  const int e = std::ilogb(m);
  const double ms = std::scalbn(m, -e);  // in [1, 2)
  double ns = 0.0;
  // Below 2^-500 of the larger part the smaller one cannot change the sum of
  // squares and its own square would underflow.
  if (n != 0.0 && std::ilogb(n) - e > -500) ns = std::scalbn(n, -e);
  const double omega_mu0 = (2.0 * pi * freq) * mu0;
  const double q = (ms * ms + ns * ns) / omega_mu0;
  const long ex = static_cast<long>(std::ilogb(q)) + 2L * e;
  if (ex < DBL_MIN_EXP) return 0.0;
  if (ex >= DBL_MAX_EXP - 1) return HUGE_VAL;
  return std::scalbn(q, 2 * e);
}

double phase_degrees(cplx z) {
  const double re = z.real();
  const double im = z.imag();
  if (im == 0.0 && re == 0.0) return 0.0;
  if (!std::isfinite(re) || !std::isfinite(im)) return std::atan2(im, re) * (180.0 / pi);
  // A ratio |im/re| below the normal range would make atan2 underflow.
  if (im == 0.0 || (re != 0.0 && std::ilogb(im) - std::ilogb(re) < DBL_MIN_EXP + 2)) {
    if (re > 0.0) return 0.0;
    return std::signbit(im) ? -180.0 : 180.0;
  }
  return std::atan2(im, re) * (180.0 / pi);
}

Sounding sounding(cplx z, double freq) { return {apparent_resistivity(z, freq), phase_degrees(z)}; }

const char* integration_name(Integration integration) noexcept {
  switch (integration) {
    case Integration::automatic:
      return "automatic";
    case Integration::accurate:
      return "accurate";
    case Integration::hankel:
      return "hankel";
    case Integration::grid:
      return "grid";
    case Integration::polar:
      return "polar";
  }
  return "unknown";
}

bool hankel_applies(const Model& model, double x, double y, double freq) noexcept {
  const auto within = [](double v, double lo, double hi) { return std::isfinite(v) && v >= lo && v <= hi; };
  const auto& layers = model.layers();
  for (std::size_t i = 0; i < layers.size(); ++i) {
    if (layers[i].anisotropy != 1.0 || !within(layers[i].sigma, 1e-8, 1e6)) return false;
    if (i + 1 < layers.size() && !within(layers[i].thickness, 1e-3, 1e6)) return false;
  }
  if (!std::isfinite(x) || !std::isfinite(y)) return false;
  return within(freq, 1e-6, 1e6) && within(std::hypot(x, y), 1e-2, 1e6);
}

Integration resolve_integration(const Model& model, double x, double y, double freq,
                                Integration requested) noexcept {
  if (requested != Integration::automatic && requested != Integration::accurate) return requested;
  return hankel_applies(model, x, y, freq) ? Integration::hankel : Integration::polar;
}

namespace {

bool response_finite(const Response& r) {
  if (!fields_finite(r.fields) || !tensor_finite(r.tensor)) return false;
  for (const Sounding& s : r.sounding) {
    if (!std::isfinite(s.rho_a) || !std::isfinite(s.phase_deg)) return false;
  }
  return true;
}

// The tensor and the soundings of a response whose fields are set.
void complete(Response& r) {
  r.tensor = unchecked_tensor(r.fields);
  r.sounding[xx] = sounding(r.tensor.zxx, r.freq);
  r.sounding[xy] = sounding(r.tensor.zxy, r.freq);
  r.sounding[yx] = sounding(r.tensor.zyx, r.freq);
  r.sounding[yy] = sounding(r.tensor.zyy, r.freq);
}

Response unchecked_response(const Model& model, double x, double y, double freq, std::ostream* messages,
                            Integration integration) {
  Response r;
  r.x = x;
  r.y = y;
  r.freq = freq;
  r.integration = resolve_integration(model, x, y, freq, integration);
  if (r.integration == Integration::grid) {
    r.fields = unchecked_fields(model, x, y, freq, messages);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    r.field_errors = {{nan, nan, nan, nan, nan}, {nan, nan, nan, nan, nan}};
    r.tensor_errors = {nan, nan, nan, nan, nan, nan};
  } else {
    const EstimatedFields a = r.integration == Integration::hankel ? unchecked_hankel(model, x, y, freq)
                                                                   : unchecked_polar(model, x, y, freq);
    r.fields = a.fields;
    r.field_errors = a.field_errors;
    r.tensor_errors = a.tensor_errors;
  }
  complete(r);
  return r;
}

}  // namespace

Response evaluate(const Model& model, double x, double y, double freq, std::ostream* messages,
                  Integration integration) {
  check_receiver(x, y);
  check_frequency(freq);
  return watched(
      x, y, freq, [&] { return unchecked_response(model, x, y, freq, messages, integration); }, response_finite);
}

std::vector<Response> evaluate(const Model& model, const std::vector<Point>& receivers, double freq,
                               std::vector<std::string>* messages, Integration integration) {
  for (const Point& p : receivers) check_receiver(p.x, p.y);
  check_frequency(freq);
  std::vector<Response> out(receivers.size());
  if (messages != nullptr) messages->assign(receivers.size(), std::string());

  // The receivers on the Hankel path, and those on the polar path, each set
  // evaluated in one call that samples the kernels once for all of them.
  std::vector<std::size_t> on_hankel, on_polar;
  for (std::size_t i = 0; i < receivers.size(); ++i) {
    const Point& p = receivers[i];
    const Integration used = resolve_integration(model, p.x, p.y, freq, integration);
    if (used == Integration::hankel) {
      require_hankel(model, p.x, p.y, freq);
      on_hankel.push_back(i);
      continue;
    }
    if (used == Integration::polar) {
      require_polar(p.x, p.y, freq);
      if (on_polar.empty()) {
        // The polar path's refusal of the earth, at the first receiver that
        // takes it (the flags it may raise are the shared call's to report).
        const FlagWatch watch;
        polar_options(csamt::Earth(model.layers(), freq), p.x, p.y, freq);
      }
      on_polar.push_back(i);
      continue;
    }
    std::ostringstream m;
    out[i] = evaluate(model, p.x, p.y, freq, messages != nullptr ? &m : nullptr, used);
    if (messages != nullptr) (*messages)[i] = m.str();
  }

  // One shared call: `batch(points)` returns the estimated fields of every
  // point, in order.
  const auto shared = [&](const std::vector<std::size_t>& which, Integration used, auto&& batch) {
    if (which.empty()) return;
    std::vector<Point> points;
    for (std::size_t i : which) points.push_back(receivers[i]);
    std::vector<Response> rs;
    bool failed = false;
    try {
      const Point& first = points.front();
      rs = watched(
          first.x, first.y, freq,
          [&] {
            const std::vector<EstimatedFields> es = batch(points);
            std::vector<Response> got(es.size());
            for (std::size_t n = 0; n < es.size(); ++n) {
              Response& r = got[n];
              r.x = points[n].x;
              r.y = points[n].y;
              r.freq = freq;
              r.integration = used;
              r.fields = es[n].fields;
              r.field_errors = es[n].field_errors;
              r.tensor_errors = es[n].tensor_errors;
              complete(r);
            }
            return got;
          },
          [](const std::vector<Response>& got) {
            for (const Response& r : got)
              if (!response_finite(r)) return false;
            return true;
          });
    } catch (const NumericalError&) {
      failed = true;
    }
    // A failure of the shared call is found again receiver by receiver, so
    // that the error names the receiver at fault (the numbers are the same
    // either way).
    for (std::size_t n = 0; n < which.size(); ++n) {
      const Point& p = points[n];
      out[which[n]] = failed ? evaluate(model, p.x, p.y, freq, nullptr, used) : rs[n];
    }
  };

  shared(on_hankel, Integration::hankel, [&](const std::vector<Point>& points) {
    const auto h = csamt::hankel::fields(csamt::Earth(model.layers(), freq), points);
    std::vector<EstimatedFields> es;
    for (const auto& one : h) es.push_back(from_hankel(one));
    return es;
  });
  shared(on_polar, Integration::polar, [&](const std::vector<Point>& points) {
    std::vector<csamt::polar::Receiver> rcv;
    for (const Point& p : points) rcv.push_back({p.x, p.y});
    const csamt::Earth earth(model.layers(), freq);
    const auto h = csamt::polar::fields(earth, rcv, polar_options(earth, points.front().x, points.front().y, freq));
    std::vector<EstimatedFields> es;
    for (const auto& one : h) es.push_back(from_polar(one));
    return es;
  });
  return out;
}

}  // namespace csamt1d
