#include "survey/csv.hpp"

#include <charconv>
#include <ostream>

#include "survey/survey.hpp"

namespace csamt::survey {

std::string format_real(double v) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, res.ptr);
}

std::string csv_header() {
  std::string h = "x,y,freq";
  for (const char* dipole : {"x", "y"}) {
    for (const char* c : {"ex", "ey", "hx", "hy", "hz"}) {
      for (const char* part : {"re", "im"}) h += std::string(",") + dipole + "_" + c + "_" + part;
    }
  }
  for (const char* c : {"zxx", "zxy", "zyx", "zyy", "a", "b"}) {
    for (const char* part : {"re", "im"}) h += std::string(",") + c + "_" + part;
  }
  for (const char* e : {"xx", "xy", "yx", "yy"}) h += std::string(",rho_") + e + ",phase_" + e;
  // After csamt1d-survey's original columns: the integration used and its
  // error estimates (absolute, units of the value; nan for the grid).
  h += ",integration";
  for (const char* dipole : {"x", "y"}) {
    for (const char* c : {"ex", "ey", "hx", "hy", "hz"}) h += std::string(",err_") + dipole + "_" + c;
  }
  for (const char* c : {"zxx", "zxy", "zyx", "zyy", "a", "b"}) h += std::string(",err_") + c;
  return h;
}

void write_csv(std::ostream& out, const SurveyResult& result) {
  out << csv_header() << '\n';
  std::string row;
  auto put = [&row](double v) {
    row += ',';
    row += format_real(v);
  };
  auto put_c = [&put](const csamt1d::cplx& z) {
    put(z.real());
    put(z.imag());
  };
  for (const auto& r : result.responses) {
    row = format_real(r.x);
    put(r.y);
    put(r.freq);
    for (const auto* d : {&r.fields.x, &r.fields.y}) {
      put_c(d->ex);
      put_c(d->ey);
      put_c(d->hx);
      put_c(d->hy);
      put_c(d->hz);
    }
    const auto& t = r.tensor;
    for (const auto& z : {t.zxx, t.zxy, t.zyx, t.zyy, t.a, t.b}) put_c(z);
    for (const auto& s : r.sounding) {
      put(s.rho_a);
      put(s.phase_deg);
    }
    row += ',';
    row += csamt1d::integration_name(r.integration);
    for (const auto* d : {&r.field_errors.x, &r.field_errors.y}) {
      for (double e : {d->ex, d->ey, d->hx, d->hy, d->hz}) put(e);
    }
    const auto& te = r.tensor_errors;
    for (double e : {te.zxx, te.zxy, te.zyx, te.zyy, te.a, te.b}) put(e);
    row += '\n';
    out << row;
  }
}

}  // namespace csamt::survey
