// The EDI files of a source survey: one per receiver, R001.edi, R002.edi, ...
// (at least three digits) in a directory.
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

// Creates the directory when missing and checks that a file can be written
// in it; throws std::runtime_error "cannot write ...: reason" otherwise.
void prepare_edi_directory(const std::string& dir);

// Writes every receiver's file, each replaced whole (OutputFile); throws
// OutputError "cannot write FILE: reason" at the first failure.
void write_edi_files(const std::string& dir, const SourceSurveyResult& result, const csamt1d::Model& model,
                     const std::string& model_name, const io::EdiOptions& options);

// Today's date (UTC) as EDI dates are written, MM/DD/YY.
std::string edi_date_today();

}  // namespace csamt::survey
