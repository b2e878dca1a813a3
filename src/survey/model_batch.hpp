// The models of a batch run: every model file of a directory, the model files
// named in a list file, or several models held in one batch file.
//
// A model that the parame.in reader refuses stays in the batch as a refused
// entry (its name and the reader's message), so that the run goes on with the
// others and reports it; a source that cannot be read at all (a missing
// directory, an unreadable list, a batch file without its "model NAME" lines)
// is a BatchSourceError and ends the run before anything is computed.
//
// Batch file format (text, lines ending in LF or CR LF):
//
//     # comment: a line whose first non-blank character is '#'
//     model halfspace-100
//     1
//     0.01 1.0
//
//     model two-layer
//     2
//     0.01 1.0 500.0
//     0.1  1.0
//
// A line whose first word is "model" starts a model; the rest of the line,
// blanks trimmed, is its name (non-empty, unique in the file).  The lines up
// to the next "model" line are that model in the parame.in format; messages
// give line numbers of the batch file.  Only blank and comment lines may come
// before the first "model" line.
//
// List file format: one model file per line, relative paths taken from the
// list file's directory; blank lines and '#' comment lines are skipped; the
// model's name is the path as written in the list.
//
// Directory: every regular file (or link to one) whose name does not begin
// with '.', in byte order of the names; the model's name is DIR/NAME as DIR
// was given.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "csamt1d/csamt1d.hpp"
#include "survey/options.hpp"

namespace csamt::survey {

struct BatchModel {
  std::string name;                     // the model column of the table
  std::optional<csamt1d::Model> model;  // empty when refused
  std::string refusal;                  // the reader's message when refused
};

// A source of models that cannot be read at all; the message names it.
class BatchSourceError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every model of a batch file held in memory; `name` is the file's name for
// messages.  Throws BatchSourceError for a file without its "model NAME"
// structure; a model whose text the reader refuses is a refused entry.
std::vector<BatchModel> parse_model_batch(const std::string& text, const std::string& name);

std::vector<BatchModel> read_model_batch_file(const std::string& path);
std::vector<BatchModel> read_model_list(const std::string& path);
std::vector<BatchModel> read_model_directory(const std::string& dir);

// All sources in order.
std::vector<BatchModel> read_model_sources(const std::vector<ModelSource>& sources);

}  // namespace csamt::survey
