// The survey table: one row per receiver and frequency, in receiver-frequency
// order, every real at full precision (the shortest text that reads back to
// the same 64-bit value).
#pragma once

#include <iosfwd>
#include <string>

#include "common/number_text.hpp"

namespace csamt::survey {

struct SurveyResult;
struct Reliability;

// The reliability columns that end a row, with their leading commas:
// ",rel_err_z,rel_err_tipper,r_over_delta,zone" (Reliability, offset_skin_depths
// and offset_zone of survey/evaluation_status.hpp), and their cells.
std::string reliability_header();
void put_reliability(std::string& row, const Reliability& rel, double r_over_delta);

// The header row, without the line end.
std::string csv_header();

// Header row, then one row per receiver and frequency.  The status column is
// "ok", "inaccurate" (numbers written, estimated error above
// inaccurate_threshold) or the reason an evaluation failed; a failed row keeps
// x, y and freq and leaves every number empty.  After the status: the
// integration, its estimates, and the reliability columns.
void write_csv(std::ostream& out, const SurveyResult& result);

}  // namespace csamt::survey
