#include "survey/csv.hpp"

#include <cmath>
#include <ostream>

#include "survey/survey.hpp"

namespace csamt::survey {

std::string reliability_header() { return ",rel_err_z,rel_err_tipper,r_over_delta,zone"; }

void put_reliability(std::string& row, const Reliability& rel, double r_over_delta) {
  for (double v : {rel.z, rel.tipper, r_over_delta}) {
    row += ',';
    row += number_text(v);
  }
  row += ',';
  row += offset_zone(r_over_delta);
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
  h += ",status";
  // After the status: the integration used and its error estimates (absolute,
  // in the units of the value; nan for the grid).
  h += ",integration";
  for (const char* dipole : {"x", "y"}) {
    for (const char* c : {"ex", "ey", "hx", "hy", "hz"}) h += std::string(",err_") + dipole + "_" + c;
  }
  for (const char* c : {"zxx", "zxy", "zyx", "zyy", "a", "b"}) h += std::string(",err_") + c;
  h += reliability_header();
  return h;
}

void write_csv(std::ostream& out, const SurveyResult& result) {
  out << csv_header() << '\n';
  std::string row;
  auto put = [&row](double v) {
    row += ',';
    row += number_text(v);
  };
  auto put_c = [&put](const csamt1d::cplx& z) {
    put(z.real());
    put(z.imag());
  };
  // Cells of a row after x, y and freq and before the status.
  constexpr std::size_t number_cells = 2 * 10 + 2 * 6 + 2 * 4;
  // Estimate cells after the status and the integration.
  constexpr std::size_t estimate_cells = 10 + 6 + 4;
  for (std::size_t i = 0; i < result.responses.size(); ++i) {
    const auto& r = result.responses[i];
    row = number_text(r.x);
    put(r.y);
    put(r.freq);
    if (!result.ok(i)) {
      // A failed evaluation: its place in the table, no numbers, the reason.
      row.append(number_cells, ',');
      row += ',';
      row += status_text(result.status[i]);
      // The integration it was given to, and no estimates.
      row += ',';
      row += csamt1d::integration_name(r.integration);
      row.append(estimate_cells, ',');
      row += '\n';
      out << row;
      continue;
    }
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
    row += status_text(result.status.empty() ? EvaluationStatus{} : result.status[i]);
    row += ',';
    row += csamt1d::integration_name(r.integration);
    for (const auto* d : {&r.field_errors.x, &r.field_errors.y}) {
      for (double e : {d->ex, d->ey, d->hx, d->hy, d->hz}) put(e);
    }
    const auto& te = r.tensor_errors;
    for (double e : {te.zxx, te.zxy, te.zyx, te.zyy, te.a, te.b}) put(e);
    put_reliability(row, reliability(r.tensor, r.tensor_errors),
                    offset_skin_depths(std::hypot(r.x, r.y), result.top_sigma, r.freq));
    row += '\n';
    out << row;
  }
}

}  // namespace csamt::survey
