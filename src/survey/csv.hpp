// The survey table: one row per receiver and frequency, in receiver-frequency
// order, every real at full precision (the shortest text that reads back to
// the same 64-bit value).
#pragma once

#include <iosfwd>
#include <string>

namespace csamt::survey {

struct SurveyResult;

// Shortest decimal text that reads back to exactly v ("1000", "1e-05", "-0.125").
std::string format_real(double v);

// The header row, without the line end.
std::string csv_header();

// Header row, then one row per receiver and frequency.  The last column,
// status, is "ok" or the reason an evaluation failed; a failed row keeps x, y
// and freq and leaves every number empty.
void write_csv(std::ostream& out, const SurveyResult& result);

}  // namespace csamt::survey
