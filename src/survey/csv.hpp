// The survey table: one row per receiver and frequency, in receiver-frequency
// order, every real at full precision (the shortest text that reads back to
// the same 64-bit value).
#pragma once

#include <iosfwd>
#include <string>

#include "common/number_text.hpp"

namespace csamt::survey {

struct SurveyResult;

// The header row, without the line end.
std::string csv_header();

// Header row, then one row per receiver and frequency.  The last column,
// status, is "ok" or the reason an evaluation failed; a failed row keeps x, y
// and freq and leaves every number empty.
void write_csv(std::ostream& out, const SurveyResult& result);

}  // namespace csamt::survey
