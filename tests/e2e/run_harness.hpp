// Runs a real executable of the project in a fresh temporary directory and
// captures everything a user would see: standard output, standard error, the
// exit status and the files the run left behind.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace csamt::e2e {

// A fresh directory under the system's temporary directory, removed with all
// its content (permissions restored first) when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes `content` to the file `name` inside the directory.
  void write(const std::string& name, const std::string& content) const;
  // Content of the file `name`, or nothing when it is absent or not a regular file.
  std::optional<std::string> read(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

struct RunResult {
  bool exited = false;   // ended through exit(); otherwise killed by `signal`
  int status = -1;       // exit status when exited
  int signal = 0;        // terminating signal when not exited
  bool timed_out = false;
  std::string out;       // standard output
  std::string err;       // standard error

  // Lines of standard output, without their line ends.
  std::vector<std::string> out_lines() const;
};

// Runs `exe` with `args` in the working directory `cwd`, with no standard
// input.  A run that lasts longer than `timeout_s` seconds is killed and
// reported as timed out.  Standard output and error are captured outside
// `cwd`, so the directory holds only what the program itself wrote; a
// non-empty `stdout_path` sends standard output there instead (out stays empty).
RunResult run_in(const std::filesystem::path& cwd, const std::string& exe,
                 const std::vector<std::string>& args = {}, int timeout_s = 600,
                 const std::string& stdout_path = {});

// How the process is started, beyond run_in's arguments.
struct RunLimits {
  int timeout_s = 600;
  std::string stdout_path;        // as for run_in
  std::vector<int> closed_fds;    // descriptors among 0, 1, 2 closed before exec (`>&-`)
  long long data_limit = 0;       // RLIMIT_DATA in bytes (heap and private mappings); 0: none
  // RLIMIT_FSIZE in bytes, as `ulimit -f` sets it: SIGXFSZ at its default
  // action, so a program that does not ignore it is killed by a write past
  // the limit; 0: none.
  long long file_size_limit = 0;
  // Threads and processes the user may have (RLIMIT_NPROC); 0: none.  A
  // privileged user is not held to it, so the child then runs as an
  // unprivileged user id that no other live process has, without
  // supplementary groups (needs root; files it must reach must be open to all).
  long long process_limit = 0;
};

// run_in with the descriptors and limits of `limits`.  A child whose set-up
// fails before the program starts (a limit refused, the user change, exec)
// throws std::runtime_error naming the step and the reason, so that it is
// never taken for the program's own exit status.
RunResult run_with(const std::filesystem::path& cwd, const std::string& exe, const std::vector<std::string>& args,
                   const RunLimits& limits);

// The lines of `text`, without their line ends.
std::vector<std::string> lines_of(const std::string& text);

// Number of times `needle` occurs in `hay`.
std::size_t count_of(const std::string& hay, const std::string& needle);

}  // namespace csamt::e2e
