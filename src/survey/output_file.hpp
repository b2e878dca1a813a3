// An output of the survey tool, replaced only when it is whole.
//
// The content goes to a temporary file in the target's own directory (so that
// the final rename stays within one file system), created with a unique name
// (.NAME.XXXXXX, mkstemp), then is flushed, synced to the disk and renamed over
// the target in one step.  Until that rename the old file stays as it was:
// an interrupted, failed or crashed run leaves the previous results, never an
// empty or half-written table, and two runs writing the same file at once
// leave one of their files whole.  On any failure the temporary file is
// removed; the SIGINT and SIGTERM handlers and every stop of the process (a
// trap, STOP 4444) remove it through remove_temporary_outputs().
//
// "-" is standard output, written directly.  So is an existing target that is
// not a regular file (a terminal, /dev/null, a FIFO), which cannot be replaced
// by a rename.  A symbolic link is followed: the file it names is replaced and
// the link stays.  A new file gets the mode 0666 less the umask; a replaced
// one keeps its mode.
#pragma once

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <sys/types.h>

#include "runtime/reporting_file.hpp"

namespace csamt::survey {

// "cannot write FILE: <reason>" (FILE as messages show file names).
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OutputFile {
 public:
  // Checks at once that `path` can be written: its directory must take a new
  // file, and the target must not be a directory or a read-only file.
  // Nothing is created or changed.  Throws OutputError.
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // The stream that takes the whole content.  Throws OutputError.
  std::ostream& begin();
  // Puts the content in place (see above).  Throws OutputError, with the
  // temporary file removed and the target untouched.
  void commit();

  const std::string& path() const noexcept { return path_; }

 private:
  enum class Kind { standard_output, direct, replaced };
  [[noreturn]] void fail(int err);
  void discard() noexcept;

  std::string path_;     // as given
  std::string target_;   // the file replaced (symbolic links followed)
  std::string temp_;     // the temporary file while it exists
  Kind kind_ = Kind::replaced;
  mode_t mode_ = 0644;
  int slot_ = -1;        // entry in the table of temporary files
  ReportingFile file_;
};

// Removes every temporary file whose rename has not happened.
// Async-signal-safe.
void remove_temporary_outputs() noexcept;

// Outputs renamed into place (or written to standard output) so far.
// Async-signal-safe.
int committed_outputs() noexcept;

}  // namespace csamt::survey
