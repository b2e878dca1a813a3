/*
 * Turns the result of a source survey into one text file per receiver and replaces the output
 * directory with the set. For each receiver a station is built from the survey rows, the layer
 * model and the sources, then rendered to text and handed to an OutputDirectory. The directory
 * check can run by itself before any computing, and it uses the same name test and description as
 * the later write, so both accept the same existing contents.
 */
#include "survey/edi_files.hpp"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "survey/csv.hpp"
#include "survey/output_file.hpp"

namespace csamt::survey {

// The width comes from the count, not the number, so all names of a run have equal length and sort
// in receiver order: with 1500 receivers the loop runs once, the width is 4 and receiver 12
// becomes R0012.
std::string edi_station_name(std::size_t number, std::size_t count) {
  std::size_t width = 3;
  for (std::size_t c = count; c >= 1000; c /= 10) ++width;
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return "R" + digits;
}

io::EdiStation edi_station(const SourceSurveyResult& res, std::size_t r, const csamt1d::Model& model,
                           const std::string& model_name, const std::string& date) {
  io::EdiStation st;
  st.name = edi_station_name(r + 1, res.receivers.size());
  st.x = res.receivers[r].x;
  st.y = res.receivers[r].y;
  st.rotation_deg = res.rotate_deg;
  st.date = date;
  st.info.push_back("Forward model of csamt1d-survey: layered, electrically anisotropic earth, SI units");
  st.info.push_back("Model file: " + model_name + " (" + std::to_string(model.size()) + " layers)");
  for (std::size_t l = 0; l < model.size(); ++l) {
    const auto& L = model.layers()[l];
    std::string line =
        "  layer " + std::to_string(l + 1) + ": sigma " + number_text(L.sigma) + " S/m, lamda " + number_text(L.anisotropy);
    // The last layer has no lower boundary, so no thickness is printed for it.
    line += l + 1 < model.size() ? ", thickness " + number_text(L.thickness) + " m" : " (basement)";
    st.info.push_back(line);
  }
  for (std::size_t k = 0; k < res.sources.size(); ++k) {
    st.info.push_back("Source " + std::to_string(k + 1) + ": " + sources::describe(res.sources[k]));
  }
  // The paths the receiver's evaluations took (hankel, polar or grid), over
  // all its frequencies; the one asked for when none ended.
  unsigned taken = 0;
  for (std::size_t j = 0; j < res.freqs.size(); ++j) {
    // Rows are stored receiver by receiver with the frequencies running fastest: with 5
    // frequencies, receiver 2 starts at row 10. Failed rows add no bits.
    const std::size_t i = r * res.freqs.size() + j;
    if (res.ok(i)) taken |= res.rows[i].integrations;
  }
  SourceRow paths;
  paths.integrations = taken != 0 ? taken : integration_bit(res.integration);
  std::string names = integration_text(paths);
  if (names.empty()) names = csamt1d::integration_name(res.integration);
  st.info.push_back("Integration: " + names +
                    (paths.integrations == integration_bit(csamt1d::Integration::grid)
                         ? " (no error estimate of its own; the variances are the floors and the wire quadrature's)"
                         : " (its error estimates carried into the variances)"));
  std::size_t evaluations = 0;
  double quad = 0.0;
  for (std::size_t j = 0; j < res.freqs.size(); ++j) {
    const SourceRow& row = res.at(r, j);
    evaluations += row.evaluations;
    // std::max keeps its first argument when the second is NaN, so a NaN error does not show in
    // this maximum.
    quad = std::max(quad, row.quadrature_error);
    io::EdiRecord rec;
    rec.freq = res.freqs[j];
    if (row.has_tensor) {
      // A small sine means the two sources are poorly separated and enlarges the error: 1e-4 at a
      // sine of 0.1 becomes 1e-3.
      rec.tensor = row.tensor;
      // The source fields' estimate (quadrature and integration), amplified
      // by the two-source solve.
      rec.rel_error = source_field_error(row) / row.source_sine;
    }
    // Pushed without a tensor too, so the station keeps one record per frequency, in the order of
    // the frequencies.
    st.records.push_back(rec);
  }
  st.info.push_back("Dipole-field evaluations at this receiver: " + std::to_string(evaluations) +
                    "; largest predicted wire-quadrature error " + number_text(quad));
  return st;
}

// Each test stops at the first mismatch, so nothing past the terminating NUL is read, even for an
// empty name. R1.edi passes; R.edi and R001.edi.bak do not.
bool is_edi_file_name(const char* name) noexcept {
  if (name[0] != 'R' || name[1] < '0' || name[1] > '9') return false;
  const char* p = name + 1;
  while (*p >= '0' && *p <= '9') ++p;
  return p[0] == '.' && p[1] == 'e' && p[2] == 'd' && p[3] == 'i' && p[4] == '\0';
}

namespace {

constexpr const char* edi_file_names = "its EDI files, R<number>.edi";

}  // namespace

void prepare_edi_directory(const std::string& dir) {
  // Constructing the object does the checking; neither begin nor commit follows, so no files are
  // replaced here.
  const OutputDirectory check(dir, is_edi_file_name, edi_file_names);
}

void write_edi_files(const std::string& dir, const SourceSurveyResult& res, const csamt1d::Model& model,
                     const std::string& model_name, const io::EdiOptions& options) {
  OutputDirectory out(dir, is_edi_file_name, edi_file_names);
  // Taken once, so that all files carry the same date even if the run passes midnight UTC.
  const std::string date = edi_date_today();
  out.begin();
  for (std::size_t r = 0; r < res.receivers.size(); ++r) {
    const io::EdiStation st = edi_station(res, r, model, model_name, date);
    out.add(st.name + ".edi", io::edi_text(st, options));
  }
  // Must stay last: an exception while a station is built or added leaves the function before the
  // swap.
  out.commit();
}

std::string edi_date_today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&now, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%m/%d/%y", &tm);
  return buf;
}

}  // namespace csamt::survey
