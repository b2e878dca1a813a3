#include "survey/output_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "common/terminal_text.hpp"

namespace csamt::survey {
namespace {

namespace fs = std::filesystem;

// Temporary files a signal handler may have to remove: fixed storage (no
// allocation in the handler), each entry's name in place before its flag says
// it is in use.  Claimed and released by the main thread only.
struct TempSlot {
  std::atomic<bool> used{false};
  char path[4096] = {};
};
TempSlot temp_slots[8];
std::atomic<int> committed{0};

int claim_slot(const std::string& path) {
  if (path.size() >= sizeof temp_slots[0].path) return -1;
  for (int k = 0; k < 8; ++k) {
    TempSlot& s = temp_slots[k];
    if (!s.used.load()) {
      std::memcpy(s.path, path.c_str(), path.size() + 1);
      s.used.store(true);
      return k;
    }
  }
  return -1;
}

void release_slot(int k) {
  if (k < 0) return;
  temp_slots[k].used.store(false);
  temp_slots[k].path[0] = '\0';
}

std::string shown_name(const std::string& path) {
  return path == "-" ? std::string("standard output") : shown_path(path);
}

std::string message(const std::string& path, int err) {
  return "cannot write " + shown_name(path) + ": " + std::strerror(err != 0 ? err : EIO);
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<mode_t>(0666 & ~mask);
}

}  // namespace

void remove_temporary_outputs() noexcept {
  for (TempSlot& s : temp_slots) {
    if (s.used.load()) ::unlink(s.path);
  }
}

int committed_outputs() noexcept { return committed.load(); }

OutputFile::OutputFile(std::string path) : path_(std::move(path)) {
  if (path_ == "-") {
    kind_ = Kind::standard_output;
    return;
  }
  target_ = path_;
  struct stat st {};
  if (::stat(path_.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) throw OutputError(message(path_, EISDIR));
    if (!S_ISREG(st.st_mode)) {
      // A device or FIFO: written in place.
      kind_ = Kind::direct;
      if (::access(path_.c_str(), W_OK) != 0) throw OutputError(message(path_, errno));
      return;
    }
    if (::access(path_.c_str(), W_OK) != 0) throw OutputError(message(path_, errno));
    mode_ = static_cast<mode_t>(st.st_mode & 07777);
    std::error_code ec;
    const fs::path real = fs::canonical(path_, ec);
    if (!ec) target_ = real.string();
  } else {
    if (errno != ENOENT) throw OutputError(message(path_, errno));
    mode_ = new_file_mode();
  }
  // The directory must take a new file: try one now, before any evaluation.
  const fs::path parent = fs::path(target_).parent_path();
  std::string probe = (parent.empty() ? fs::path(".") : parent).string() + "/.csamt1d-survey-probe-XXXXXX";
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) throw OutputError(message(path_, errno));
  ::close(fd);
  ::unlink(probe.c_str());
}

OutputFile::~OutputFile() { discard(); }

void OutputFile::discard() noexcept {
  if (file_.is_open()) file_.close();
  if (!temp_.empty()) {
    ::unlink(temp_.c_str());
    temp_.clear();
  }
  release_slot(slot_);
  slot_ = -1;
}

void OutputFile::fail(int err) {
  discard();
  throw OutputError(message(path_, err));
}

std::ostream& OutputFile::begin() {
  switch (kind_) {
    case Kind::standard_output: return std::cout;
    case Kind::direct:
      if (!file_.open(path_, std::ios::out | std::ios::trunc | std::ios::binary)) fail(errno);
      return file_;
    case Kind::replaced: break;
  }
  const fs::path t(target_);
  const fs::path parent = t.parent_path();
  std::string name = (parent.empty() ? fs::path(".") : parent).string() + "/." + t.filename().string() + ".XXXXXX";
  const int fd = ::mkstemp(name.data());
  if (fd < 0) fail(errno);
  temp_ = name;
  slot_ = claim_slot(temp_);
  const bool moded = ::fchmod(fd, mode_) == 0;
  const int err = errno;
  ::close(fd);
  if (!moded) fail(err);
  if (!file_.open(temp_, std::ios::out | std::ios::trunc | std::ios::binary)) fail(errno);
  return file_;
}

void OutputFile::commit() {
  if (kind_ == Kind::standard_output) {
    errno = 0;
    std::cout.flush();
    const bool ok = std::cout && std::fflush(stdout) == 0 && std::ferror(stdout) == 0;
    if (!ok) throw OutputError(message(path_, errno));
    committed.fetch_add(1);
    return;
  }
  if (!file_.close()) fail(file_.error());
  if (kind_ == Kind::direct) {
    committed.fetch_add(1);
    return;
  }
  // On the disk before it takes the target's name, so that a crash right after
  // the rename cannot leave a named but empty file.
  const int fd = ::open(temp_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(errno);
  if (::fsync(fd) != 0) {
    const int err = errno;
    ::close(fd);
    fail(err);
  }
  ::close(fd);
  if (::rename(temp_.c_str(), target_.c_str()) != 0) fail(errno);
  temp_.clear();
  release_slot(slot_);
  slot_ = -1;
  committed.fetch_add(1);
  // The new directory entry on the disk too (best effort).
  const fs::path parent = fs::path(target_).parent_path();
  const int dfd = ::open((parent.empty() ? fs::path(".") : parent).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace csamt::survey
