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
// blanks trimmed, is its name (non-empty, unique in the file, printable text:
// see below).  The lines up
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
// was given.  Subdirectories are passed over; any other entry (a dangling
// symbolic link, a FIFO, a socket, a device, an entry that cannot be
// examined) is passed over with a note naming it.
//
// Names: a model's name goes into messages and into the table's model column
// as it is, so it must be printable text (terminal_plain: printable ASCII and
// UTF-8, no control characters such as ESC, CR or tab, no invisible or
// reordering characters, no bytes that are not UTF-8).  A batch file whose
// "model" line names a model otherwise is refused as a whole, naming the line;
// a model file of a directory or list whose name is not such text is a
// refused entry.  Commas, quotes and blanks inside a name are text and are
// quoted in the table's cell.
//
// Across all the sources of one run: a directory, list or batch file given
// twice (the same file by device and inode) is a usage error; a model file
// reached a second time (the same file through another name, a directory and a
// list naming it both) is left out with a note naming the first, so that its
// rows are in the table once; a second model of a name already taken is a
// refused entry.  Every message shows names and paths through terminal_safe.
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
  std::string file;                     // the file read ("" for a model of a batch file)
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
// `notes` (when given) gains one line per entry passed over that is not a
// subdirectory: "models/p.in: a FIFO, not a model file; passed over".
std::vector<BatchModel> read_model_directory(const std::string& dir, std::vector<std::string>* notes = nullptr);

// All sources in order, with the checks across them above; `notes` (when
// given) gains the directories' notes and one line per model file left out as
// reached before.  Throws UsageError for a source given twice,
// BatchSourceError for a source that cannot be read.
std::vector<BatchModel> read_model_sources(const std::vector<ModelSource>& sources,
                                           std::vector<std::string>* notes = nullptr);

}  // namespace csamt::survey
