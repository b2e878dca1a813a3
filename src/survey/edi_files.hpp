// The EDI files of a source survey: one per receiver, R001.edi, R002.edi, ...
// (at least three digits) in a directory of their own, replaced whole.
#pragma once

#include <string>

#include "csamt1d/csamt1d.hpp"
#include "io/edi_writer.hpp"
#include "survey/source_survey.hpp"

namespace csamt::survey {

// "R007" for receiver 7 of a survey of `count` receivers.
std::string edi_station_name(std::size_t receiver_number, std::size_t count);

// The EDI station of receiver r (0-based): records at every frequency, the
// model, the sources, the rotation and the cost in INFO.
io::EdiStation edi_station(const SourceSurveyResult& result, std::size_t r, const csamt1d::Model& model,
                           const std::string& model_name, const std::string& date);

// The names of the files the tool writes into an EDI directory: "R", one or
// more decimal digits, ".edi".  Async-signal-safe.
bool is_edi_file_name(const char* name) noexcept;

// Checks before any evaluation that `dir` can be replaced whole by the EDI
// files of a run (OutputDirectory: missing, or a directory, not a link, that
// holds only regular files named as is_edi_file_name accepts, its parent
// taking a new directory); creates missing parent directories.  Throws
// OutputError "cannot write DIR: reason".
void prepare_edi_directory(const std::string& dir);

// Writes every receiver's file into a temporary directory beside `dir` and
// swaps it in whole (OutputDirectory): `dir` then holds exactly this run's
// files, or, after any failure or interruption, what it held before.  Throws
// OutputError "cannot write DIR[/FILE]: reason".
void write_edi_files(const std::string& dir, const SourceSurveyResult& result, const csamt1d::Model& model,
                     const std::string& model_name, const io::EdiOptions& options);

// Today's date (UTC) as EDI dates are written, MM/DD/YY.
std::string edi_date_today();

}  // namespace csamt::survey
