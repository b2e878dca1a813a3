// A survey with transmitters of its own: grounded wires and point dipoles
// anywhere, their fields at every receiver and frequency, the scalar CSAMT
// reading of each source and, from two sources, the impedance tensor and
// tipper (in measurement axes turned by rotate_deg) with the readings derived
// from them.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "response/invariants.hpp"
#include "response/scalar_csamt.hpp"
#include "sources/source_field.hpp"
#include "survey/evaluation_status.hpp"
#include "survey/options.hpp"
#include "survey/pseudo_section.hpp"
#include "survey/survey.hpp"

namespace csamt::survey {

struct SourceRow {
  std::vector<csamt1d::DipoleFields> fields;  // per source, survey axes
  std::vector<response::ScalarCsamt> scalar;  // per source
  std::vector<bool> scalar_defined;           // false where H perpendicular to the source is 0
  std::size_t evaluations = 0;                // unit-dipole evaluations of this row, all sources
  double quadrature_error = 0.0;              // largest predicted relative error of the wire integrals
  double cancellation = 1.0;                  // largest cancellation factor of the wire integrals
  // Largest relative error estimate of the unit-dipole fields the row used
  // (the integration's own, E and H as vectors); NaN when the integration
  // gives none (grid).
  double field_error = 0.0;
  // The integrations its unit-dipole evaluations took (bits of
  // integration_bit), kept for a failed row as far as it got.
  unsigned integrations = 0;
  // Offset from the nearest source (the nearest point of a wire) in skin
  // depths of the top layer (offset_skin_depths).
  double r_over_delta = 0.0;
  bool has_tensor = false;
  csamt1d::Tensor tensor{};  // rotated to the measurement axes
  // Error bounds of the tensor and tipper (measurement axes) from
  // source_field_error of both sources; NaN without an estimate.
  csamt1d::TensorErrors tensor_errors{};
  double source_sine = 0.0;  // conditioning of the two-source solve
  std::string tensor_error;  // why there is no tensor (two sources given)
};

struct SourceSurveyResult {
  std::vector<Receiver> receivers;
  std::vector<double> freqs;
  std::vector<sources::Source> sources;
  double rotate_deg = 0.0;
  csamt1d::Integration integration = csamt1d::Integration::automatic;  // as asked
  std::vector<SourceRow> rows;        // rows[r * freqs.size() + j]
  std::vector<std::string> messages;  // the linear solver's message lines, same order
  // How each row's evaluation ended, same order.  A failed row holds no
  // numbers (no fields, no readings, no tensor).
  std::vector<EvaluationStatus> status;
  bool complete = true;               // false when the survey stopped at a failure
  std::size_t evaluated = 0;          // rows that ran
  std::size_t evaluations = 0;        // unit-dipole evaluations, all rows

  bool ok(std::size_t i) const { return status.empty() || status[i].ok(); }
  std::size_t failures() const {
    std::size_t n = 0;
    for (const auto& s : status) n += !s.ok();
    return n;
  }

  const SourceRow& at(std::size_t r, std::size_t j) const { return rows[r * freqs.size() + j]; }
  bool tensor() const { return sources.size() == 2; }
};

// Refuses the first receiver that lies within 0.02 m of a wire or whose
// offset from a point dipole the integration's guard refuses, as a
// csamt1d::ReceiverError beginning "receiver <number>" and naming the source.
void check_source_receivers(const std::vector<Receiver>& receivers, const std::vector<sources::Source>& sources);

// Smallest skin depth (m) of the model's layers at freq, over the larger of
// each layer's horizontal conductivities.
double smallest_skin_depth(const csamt1d::Model& model, double freq);

// Evaluates every receiver at every frequency on `threads` workers.  One or two
// sources (UsageError otherwise).  As in the plain survey, a trap, a singular
// matrix, a refused point or a numerical error fails that row alone (recorded
// in status; with `stop_on_failure` no row starts after the first failure).  A
// receiver where the two sources give no tensor keeps its fields and scalar
// readings; its row says why.
SourceSurveyResult run_source_survey(const csamt1d::Model& model, const std::vector<Receiver>& receivers,
                                     const std::vector<double>& freqs, const std::vector<sources::Source>& sources,
                                     double rotate_deg, unsigned threads, const ProgressFn& progress = {},
                                     bool stop_on_failure = false,
                                     csamt1d::Integration integration = csamt1d::Integration::automatic);

// Relative error estimate of a row's source fields (the larger of its
// sources): the wire quadrature's
// predicted error plus the unit-dipole fields' estimate times the
// cancellation factor; the quadrature's alone when the integration gives no
// estimate.
double source_field_error(const SourceRow& row);

// The bit of one integration in SourceRow::integrations.
unsigned integration_bit(csamt1d::Integration integration);

// The integrations a row took: "hankel", "polar", "grid", or those joined by
// "+" where the points of a wire took more than one ("hankel+polar").
std::string integration_text(const SourceRow& row);

// The reliability of a row with a tensor (Reliability of its tensor and
// tipper errors); NaN for a row without one.
Reliability row_reliability(const SourceRow& row);

// The larger relative estimate of each row (row_reliability's, or the
// fields' source_field_error without a tensor; NaN for a failed row).
std::vector<double> row_estimates(const SourceSurveyResult& result);

// Optional groups of CSV columns.
struct ColumnGroups {
  bool det = false;  // determinant impedance
  bool phase_tensor = false;
  bool tipper = false;  // magnitude and induction arrows
};

std::string source_csv_header(const SourceSurveyResult& result, const ColumnGroups& groups);
void write_source_csv(std::ostream& out, const SourceSurveyResult& result, const ColumnGroups& groups);

// The same survey as a SurveyResult (fields of sources 1 and 2 in the x and y
// slots, the tensor's soundings) for the sounding-curve plot; rows without a
// tensor hold zeros, which the plot leaves out.
SurveyResult as_survey_result(const SourceSurveyResult& result);

// Scalar CSAMT pseudo-section quantities: one per source of a source survey,
// or of the x- and y-directed dipoles of a plain survey.
std::vector<SectionQuantity> scalar_sections(const SourceSurveyResult& result);
std::vector<SectionQuantity> scalar_sections(const SurveyResult& result);

}  // namespace csamt::survey
