#include "e2e/run_harness.hpp"

#include <fcntl.h>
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
  if (fs::is_symlink(p, ec)) return;
  if (fs::is_directory(p, ec)) {
    fs::permissions(p, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& entry : fs::directory_iterator(p, ec)) make_removable(entry.path());
  }
}

}  // namespace

TempDir::TempDir() {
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

  const pid_t pid = fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category(), "fork");
  if (pid == 0) {
    // Child: only async-signal-safe calls until exec.
    const int in = open("/dev/null", O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
        chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    if (limits.data_limit > 0) {
      const rlimit lim{static_cast<rlim_t>(limits.data_limit), static_cast<rlim_t>(limits.data_limit)};
      if (setrlimit(RLIMIT_DATA, &lim) != 0) _exit(127);
    }
    if (limits.file_size_limit > 0) {
      signal(SIGXFSZ, SIG_DFL);
      const rlimit lim{static_cast<rlim_t>(limits.file_size_limit), static_cast<rlim_t>(limits.file_size_limit)};
      if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(127);
    }
    if (limits.process_limit > 0) {
      const rlimit lim{static_cast<rlim_t>(limits.process_limit), static_cast<rlim_t>(limits.process_limit)};
      // A user id of the run's own (no account behind it), so that no other
      // process of that user takes the slots.
      const auto uid = static_cast<uid_t>(40000 + getpid() % 20000);
      if (setgid(uid) != 0 || setuid(uid) != 0 || setrlimit(RLIMIT_NPROC, &lim) != 0) _exit(127);
    }
    for (int fd = 0; fd < 3; ++fd) {
      if (close_fd[fd]) close(fd);
    }
    execv(exe.c_str(), argv.data());
    _exit(127);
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
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::size_t count_of(const std::string& hay, const std::string& needle) {
  if (needle.empty()) return 0;
  std::size_t n = 0;
  for (std::size_t pos = hay.find(needle); pos != std::string::npos; pos = hay.find(needle, pos + needle.size())) {
    ++n;
  }
  return n;
}

}  // namespace csamt::e2e
