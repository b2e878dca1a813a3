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

// A directory of output files replaced whole (the EDI files of a survey).
//
// The files go into a fresh directory .NAME.XXXXXX beside the target (same
// parent, mkdtemp, mode 0700 while it fills, so that nobody else can plant an
// entry in it), each created there with O_CREAT | O_EXCL | O_NOFOLLOW: nothing
// is opened through a symbolic link or as a device or FIFO.  At the end the
// file system is synced (syncfs), the directory takes its final mode (that of
// the directory it replaces, or 0777 less the umask) and is swapped in whole:
// renameat2 RENAME_EXCHANGE with an existing target, then the old tree, now
// under the temporary name, is removed; RENAME_NOREPLACE when there is none.
// Until the swap the target is untouched, so an interrupted or failed run
// leaves the earlier set of files, never a mix of two runs.  Where the file
// system cannot exchange two names (EINVAL), the old directory is first
// renamed aside, which leaves the target missing for the time of one rename.
//
// The target is refused (OutputError, "cannot write DIR: reason") when it is a
// symbolic link, not a directory, a mount point, or holds anything but regular
// files whose names `own` accepts: the old tree is deleted after the swap, and
// nothing the run would not write itself may be deleted.  Missing parent
// directories are created by the constructor.  The SIGINT and SIGTERM handlers
// and every stop of the process remove the temporary directory through
// remove_temporary_outputs().
class OutputDirectory {
 public:
  // Names of the files the directory may hold; must be async-signal-safe (a
  // signal handler removes a temporary directory through it).
  using NamePredicate = bool (*)(const char* name) noexcept;

  // Checks at once that `path` can be replaced (see above) and that its parent
  // takes a new directory; `own_names` describes the names `own` accepts in
  // messages ("EDI files R<number>.edi").  Throws OutputError.
  OutputDirectory(std::string path, NamePredicate own, std::string own_names);
  ~OutputDirectory();
  OutputDirectory(const OutputDirectory&) = delete;
  OutputDirectory& operator=(const OutputDirectory&) = delete;

  // Creates the temporary directory.  Throws OutputError.
  void begin();
  // Writes one file of the new set, `name` accepted by `own`.  Throws
  // OutputError naming PATH/NAME, with the temporary directory removed.
  void add(const std::string& name, const std::string& content);
  // Checks the target again, syncs and swaps the new set in (see above).
  // Throws OutputError, with the temporary directory removed and the target
  // untouched.
  void commit();

  const std::string& path() const noexcept { return path_; }

 private:
  [[noreturn]] void fail(const std::string& shown, int err);
  [[noreturn]] void refuse(const std::string& reason);
  // Whether the target exists, and the mode the new directory takes.
  // Throws OutputError when the target cannot be replaced.
  void inspect(bool& exists, mode_t& mode);
  void discard() noexcept;

  std::string path_;    // as given
  std::string shown_;   // as given, without trailing slashes
  std::string parent_;  // the target's directory
  std::string name_;    // its last component ("." and ".." resolved)
  std::string target_;  // parent_/name_
  std::string temp_;    // the temporary directory (after the swap the old tree) while it exists
  NamePredicate own_;
  std::string own_names_;
  int temp_fd_ = -1;
  int slot_ = -1;  // entry in the table of temporary directories
};

// Removes every temporary file whose rename has not happened, and every
// temporary directory with the files in it.  Async-signal-safe.
void remove_temporary_outputs() noexcept;

// Outputs renamed into place (or written to standard output) so far.
// Async-signal-safe.
int committed_outputs() noexcept;

}  // namespace csamt::survey
