#include "e2e/run_harness.hpp"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace csamt::e2e {
namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Gives the owner full access to everything below `p`, so that a directory a
// test made read-only can still be removed.
void make_removable(const fs::path& p) {
  std::error_code ec;
  // Tested first because is_directory follows links: a link to a directory outside the tree would
  // otherwise have its target's permissions changed.
  if (fs::is_symlink(p, ec)) return;
  if (fs::is_directory(p, ec)) {
    // Must precede the iteration, since a directory without read and search permission cannot be
    // walked.
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& entry : fs::directory_iterator(p, ec)) make_removable(entry.path());
  }
}

// Set-up steps of the child before exec, for the report of one that fails.
enum class Step : int { streams, data_limit, file_size_limit, user, process_limit, exec };

const char* step_text(Step s) {
  switch (s) {
    case Step::streams: return "opening the standard streams or changing directory";
    case Step::data_limit: return "setting RLIMIT_DATA";
    case Step::file_size_limit: return "setting RLIMIT_FSIZE";
    case Step::user: return "changing to the unprivileged user";
    case Step::process_limit: return "setting RLIMIT_NPROC";
    case Step::exec: return "exec";
  }
  return "?";
}

// What a child whose set-up failed sends through its close-on-exec pipe; a
// child that reached its program sends nothing (exec closed the pipe).
struct SetupFailure {
  Step step;
  int err;
};

// An unprivileged user id that no live process has, for a child held to a
// process limit: every process of that user counts against the limit, so a
// process of another test (or one left over) with the same id would take the
// child's only slot.  Ids are claimed among the test processes by an
// exclusive lock on a file of the id's own, held until the child is reaped
// (close the returned descriptor); /proc is then searched for any process
// that has the id as its real, effective, saved or file-system user.
class UnusedUser {
 public:
  UnusedUser() {
    // The lowest free id: the lock files are then as few as the runs that
    // ever overlapped.
    constexpr unsigned first = 40000, count = 20000;
    for (unsigned k = 0; k < count; ++k) {
      const auto uid = static_cast<uid_t>(first + k);
      const std::string lock = (fs::temp_directory_path() / ("csamt-e2e-uid-" + std::to_string(uid) + ".lock")).string();
      const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      if (fd < 0) continue;
      if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || in_use(uid)) {
        ::close(fd);
        continue;
      }
      uid_ = uid;
      lock_fd_ = fd;
      return;
    }
    throw std::runtime_error("no unused user id in 40000..59999 for a process-limited child");
  }
  ~UnusedUser() {
    if (lock_fd_ >= 0) ::close(lock_fd_);
  }
  UnusedUser(const UnusedUser&) = delete;
  UnusedUser& operator=(const UnusedUser&) = delete;

  uid_t uid() const { return uid_; }

 private:
  static bool in_use(uid_t uid) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc", ec)) {
      const std::string name = e.path().filename().string();
      if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream status(e.path() / "status");
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream ids(line.substr(4));
        for (unsigned long id; ids >> id;) {
          if (id == uid) return true;
        }
        break;
      }
    }
    return false;
  }

  uid_t uid_ = 0;
  int lock_fd_ = -1;
};

}  // namespace

TempDir::TempDir() {
  // mkdtemp overwrites the X characters in place, so it needs this writable string, which then
  // holds the final path.
  std::string pattern = (fs::temp_directory_path() / "csamt-e2e-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::system_error(errno, std::generic_category(), "mkdtemp");
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  make_removable(path_);
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void TempDir::write(const std::string& name, const std::string& content) const {
  std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
  out << content;
  // Flushing here brings out errors that buffering would otherwise hide until the destructor,
  // where they would be lost.
  if (!out.flush()) throw std::runtime_error("cannot write " + (path_ / name).string());
}

std::optional<std::string> TempDir::read(const std::string& name) const {
  std::error_code ec;
  if (!fs::is_regular_file(path_ / name, ec)) return std::nullopt;
  return slurp(path_ / name);
}

std::vector<std::string> RunResult::out_lines() const { return lines_of(out); }

RunResult run_in(const fs::path& cwd, const std::string& exe, const std::vector<std::string>& args,
                 int timeout_s, const std::string& stdout_path) {
  RunLimits limits;
  limits.timeout_s = timeout_s;
  limits.stdout_path = stdout_path;
  return run_with(cwd, exe, args, limits);
}

RunResult run_with(const fs::path& cwd, const std::string& exe, const std::vector<std::string>& args,
                   const RunLimits& limits) {
  const int timeout_s = limits.timeout_s;
  const std::string& stdout_path = limits.stdout_path;
  bool close_fd[3] = {false, false, false};
  for (int fd : limits.closed_fds) {
    if (fd >= 0 && fd <= 2) close_fd[fd] = true;
  }
  TempDir capture;
  const std::string out_path = stdout_path.empty() ? (capture / "stdout").string() : stdout_path;
  const std::string err_path = (capture / "stderr").string();

  std::vector<std::string> argv_store{exe};
  argv_store.insert(argv_store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_store) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string dir = cwd.string();

  std::optional<UnusedUser> user;
  if (limits.process_limit > 0) user.emplace();
  const uid_t uid = user ? user->uid() : 0;
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe2");

  const pid_t pid = fork();
  if (pid < 0) {
    const int err = errno;
    ::close(report[0]);
    ::close(report[1]);
    throw std::system_error(err, std::generic_category(), "fork");
  }
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.  A failed step is sent
    // to the parent, which reports it as such (never as the program's status).
    auto failed = [&report](Step step) {
      const SetupFailure f{step, errno};
      [[maybe_unused]] const ssize_t n = ::write(report[1], &f, sizeof f);
      _exit(127);
    };
    ::close(report[0]);
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      failed(Step::streams);
    }
    if (limits.data_limit > 0) {
      const rlimit lim{static_cast<rlim_t>(limits.data_limit), static_cast<rlim_t>(limits.data_limit)};
      if (setrlimit(RLIMIT_DATA, &lim) != 0) failed(Step::data_limit);
    }
    if (limits.file_size_limit > 0) {
      signal(SIGXFSZ, SIG_DFL);
      const rlimit lim{static_cast<rlim_t>(limits.file_size_limit), static_cast<rlim_t>(limits.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) failed(Step::file_size_limit);
    }
    if (limits.process_limit > 0) {
      const rlimit lim{static_cast<rlim_t>(limits.process_limit), static_cast<rlim_t>(limits.process_limit)};
      if (setgroups(0, nullptr) != 0 || setgid(uid) != 0 || setuid(uid) != 0) failed(Step::user);
      if (setrlimit(RLIMIT_NPROC, &lim) != 0) failed(Step::process_limit);
    }
    for (int fd = 0; fd < 3; ++fd) {
      if (close_fd[fd]) close(fd);
    }
    execv(exe.c_str(), argv.data());
    failed(Step::exec);
  }

  ::close(report[1]);
  SetupFailure setup{};
  ssize_t got = 0;
  do {
    got = ::read(report[0], &setup, sizeof setup);
  } while (got < 0 && errno == EINTR);
  ::close(report[0]);
  if (got == static_cast<ssize_t>(sizeof setup)) {
    int ignored = 0;
    waitpid(pid, &ignored, 0);
    std::string what = std::string("the child for ") + exe + " failed before its program ran, at " +
                       step_text(setup.step);
    if (setup.step == Step::user) what += " (user id " + std::to_string(uid) + ")";
    throw std::runtime_error(what + ": " + std::strerror(setup.err));
  }

  RunResult r;
  int wstatus = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
  for (;;) {
    const pid_t done = waitpid(pid, &wstatus, WNOHANG);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) throw std::system_error(errno, std::generic_category(), "waitpid");
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &wstatus, 0);
      r.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.exited = WIFEXITED(wstatus);
  if (r.exited) r.status = WEXITSTATUS(wstatus);
  if (WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
  if (stdout_path.empty()) r.out = slurp(out_path);
  r.err = slurp(err_path);
  return r;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // Only '\n' is removed: "a\r\nb" gives "a\r" and "b", and a final '\n' adds no empty line.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t count_of(const std::string& hay, const std::string& needle) {
  // An empty needle matches without advancing pos, so the loop below would not end.
  if (needle.empty()) return 0;
  std::size_t n = 0;
  // Resumes after the whole match, so overlaps are not counted: "aa" in "aaa" gives 1.
  for (std::size_t pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + needle.size())) {
    ++n;
  }
  return n;
}

}  // namespace csamt::e2e
