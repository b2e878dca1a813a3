// Evaluations of the library API: each one builds its own records from the
// validated model, so evaluations share nothing and may run side by side.
#include <cfloat>
#include <charconv>
#include <cmath>

#include "common/records.hpp"
#include "csamt1d/csamt1d.hpp"
#include "response/tensor.hpp"
#include "synthesis/fields.hpp"

namespace csamt1d {
namespace {

csamt::LayerModel to_records(const Model& model) {
  csamt::LayerModel lm;
  const auto& layers = model.layers();
  lm.mcap = static_cast<std::int32_t>(layers.size());
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const int base = 3 * static_cast<int>(i);
    lm.par(base + 1) = layers[i].sigma;
    lm.par(base + 2) = layers[i].lamda;
    // The basement's thickness position is never written, as the model reader
    // leaves it.
    if (i + 1 < layers.size()) lm.par(base + 3) = layers[i].thickness;
  }
  return lm;
}

// Shortest text that reads back to v.
std::string number_text(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

DipoleFields to_api(const csamt::DipoleFields& d) { return {d.ex, d.ey, d.hx, d.hy, d.hz}; }
csamt::DipoleFields to_core(const DipoleFields& d) { return {d.ex, d.ey, d.hx, d.hy, d.hz}; }

}  // namespace

void check_receiver(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) {
    throw ReceiverError("receiver at (" + number_text(x) + ", " + number_text(y) +
                        ") m: the coordinates must be finite");
  }
  if (std::fabs(x) <= 0.01 && std::fabs(y) <= 0.01) {
    throw ReceiverError("receiver at (" + number_text(x) + ", " + number_text(y) +
                        ") m lies within 0.01 m of the source in both x and y");
  }
}

Fields fields(const Model& model, double x, double y, double freq, std::ostream* messages) {
  check_receiver(x, y);
  if (!(std::isfinite(freq) && freq > 0.0)) {
    throw std::invalid_argument("frequency " + number_text(freq) + " Hz must be finite and > 0");
  }
  csamt::Records rec;
  rec.model = to_records(model);
  rec.messages = messages;
  csamt::set_frequency(rec, freq);
  csamt::FieldPair out{};
  csamt::integrate(rec, x, y, out);
  return {to_api(out.x), to_api(out.y)};
}

Tensor impedance_tensor(const Fields& f) {
  const csamt::FieldPair pair{to_core(f.x), to_core(f.y)};
  const csamt::TensorResults z = csamt::impedance_tensor(pair);
  return {z[0], z[1], z[2], z[3], z[4], z[5]};
}

Tensor tensor(const Model& model, double x, double y, double freq, std::ostream* messages) {
  return impedance_tensor(fields(model, x, y, freq, messages));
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
  // A ratio |im/re| below the normal range would make atan2 underflow.
  if (im == 0.0 || (re != 0.0 && std::ilogb(im) - std::ilogb(re) < DBL_MIN_EXP + 2)) {
    if (re > 0.0) return 0.0;
    return std::signbit(im) ? -180.0 : 180.0;
  }
  return std::atan2(im, re) * (180.0 / pi);
}

Sounding sounding(cplx z, double freq) { return {apparent_resistivity(z, freq), phase_degrees(z)}; }

Response evaluate(const Model& model, double x, double y, double freq, std::ostream* messages) {
  Response r;
  r.x = x;
  r.y = y;
  r.freq = freq;
  r.fields = fields(model, x, y, freq, messages);
  r.tensor = impedance_tensor(r.fields);
  r.sounding[xx] = sounding(r.tensor.zxx, freq);
  r.sounding[xy] = sounding(r.tensor.zxy, freq);
  r.sounding[yx] = sounding(r.tensor.zyx, freq);
  r.sounding[yy] = sounding(r.tensor.zyy, freq);
  return r;
}

}  // namespace csamt1d
