#include "survey/output_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "common/terminal_text.hpp"

namespace csamt::survey {
namespace {

namespace fs = std::filesystem;

// Temporary files and directories a signal handler may have to remove: fixed
// storage (no allocation in the handler), each entry's name in place before
// its flag says it is in use; a directory's entry also names the files it may
// hold (`own`).  Claimed and released by the main thread only.
struct TempSlot {
  std::atomic<bool> used{false};
  OutputDirectory::NamePredicate own = nullptr;
  char path[4096] = {};
};
TempSlot temp_slots[8];
TempSlot temp_dir_slots[2];
std::atomic<int> committed{0};

// A free entry of `table` for `path`, or -1 when none is free or the path does
// not fit (the temporary then goes unremoved by a signal, never overrun).
template <std::size_t N>
int claim(TempSlot (&table)[N], const std::string& path, OutputDirectory::NamePredicate own = nullptr) {
  if (path.size() >= sizeof table[0].path) return -1;
  for (TempSlot& s : table) {
    if (!s.used.load()) {
      std::memcpy(s.path, path.c_str(), path.size() + 1);
      s.own = own;
      s.used.store(true);
      return static_cast<int>(&s - table);
    }
  }
  return -1;
}

template <std::size_t N>
void release(TempSlot (&table)[N], int k) {
  if (k < 0) return;
  table[k].used.store(false);
  table[k].path[0] = '\0';
}

int claim_slot(const std::string& path) { return claim(temp_slots, path); }
void release_slot(int k) { release(temp_slots, k); }
int claim_dir_slot(const std::string& path, OutputDirectory::NamePredicate own) {
  return claim(temp_dir_slots, path, own);
}
void release_dir_slot(int k) { release(temp_dir_slots, k); }

// Removes the regular files of `dir` whose names `own` accepts, then the
// directory itself when that leaves it empty; anything else stays, and so does
// the directory then.  Only system calls (getdents64, fstatat, unlinkat,
// rmdir) on storage of its own: async-signal-safe.
void remove_tree(const char* dir, OutputDirectory::NamePredicate own) noexcept {
  const int fd = ::open(dir, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  alignas(struct dirent64) char buf[8192];
  for (;;) {
    const ssize_t n = ::getdents64(fd, buf, sizeof buf);
    if (n <= 0) break;
    for (ssize_t off = 0; off < n;) {
      const auto* d = reinterpret_cast<const struct dirent64*>(buf + off);
      off += d->d_reclen;
      if (!own(d->d_name)) continue;  // ".", "..", anything not of ours
      struct stat st {};
      if (::fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
      ::unlinkat(fd, d->d_name, 0);
    }
  }
  ::close(fd);
  ::rmdir(dir);
}

// SIGINT, SIGTERM and SIGHUP held back on this thread for the few system
// calls of a swap, so that the handler never sees the target and the
// temporary directory half exchanged.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&set, sig);
    ::pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~HeldSignals() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t old_;
};

std::string shown_name(const std::string& path) {
  return path == "-" ? std::string("standard output") : shown_path(path);
}

std::string message(const std::string& path, int err) {
  return "cannot write " + shown_name(path) + ": " + std::strerror(err != 0 ? err : EIO);
}

mode_t new_file_mode_mask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

mode_t new_file_mode() { return static_cast<mode_t>(0666 & ~new_file_mode_mask()); }

}  // namespace

void remove_temporary_outputs() noexcept {
  for (TempSlot& s : temp_slots) {
    if (s.used.load()) ::unlink(s.path);
  }
  for (TempSlot& s : temp_dir_slots) {
    if (s.used.load()) remove_tree(s.path, s.own);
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

namespace {

// The parent and the last component of a directory path: trailing slashes
// dropped, "." and ".." resolved to the directory they name.
struct DirName {
  std::string shown;   // the path as given, without trailing slashes
  fs::path parent;     // "." for a bare name
  std::string name;
};

DirName dir_name(const std::string& path) {
  DirName d;
  std::string s = path;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  d.shown = s;
  fs::path p(s);
  const std::string last = p.filename().string();
  if (last == "." || last == "..") {
    std::error_code ec;
    const fs::path real = fs::canonical(p, ec);
    if (!ec) p = real;
  }
  d.name = p.filename().string();
  d.parent = p.parent_path().empty() ? fs::path(".") : p.parent_path();
  return d;
}

}  // namespace

OutputDirectory::OutputDirectory(std::string path, NamePredicate own, std::string own_names)
    : path_(std::move(path)), own_(own), own_names_(std::move(own_names)) {
  const DirName d = dir_name(path_);
  shown_ = d.shown;
  if (path_.empty()) fail(path_, ENOENT);
  if (d.name.empty() || d.name == "." || d.name == "..") {
    throw OutputError("cannot write " + shown_path(shown_) +
                      ": the directory is replaced whole, which the root directory cannot be");
  }
  parent_ = d.parent.string();
  target_ = (d.parent / d.name).string();
  name_ = d.name;
  std::error_code ec;
  if (!fs::is_directory(d.parent, ec)) {
    fs::create_directories(d.parent, ec);
    if (ec) fail(shown_, ec.value());
  }
  bool exists = false;
  mode_t mode = 0;
  inspect(exists, mode);
  // The parent must take a new directory: try one now, before any evaluation.
  std::string probe = parent_ + "/." + name_ + ".XXXXXX";
  if (::mkdtemp(probe.data()) == nullptr) fail(shown_, errno);
  ::rmdir(probe.c_str());
}

OutputDirectory::~OutputDirectory() { discard(); }

void OutputDirectory::discard() noexcept {
  if (temp_fd_ >= 0) ::close(temp_fd_);
  temp_fd_ = -1;
  if (!temp_.empty()) remove_tree(temp_.c_str(), own_);
  temp_.clear();
  release_dir_slot(slot_);
  slot_ = -1;
}

void OutputDirectory::fail(const std::string& shown, int err) {
  discard();
  throw OutputError(message(shown, err));
}

void OutputDirectory::refuse(const std::string& reason) {
  discard();
  throw OutputError("cannot write " + shown_path(shown_) + ": " + reason);
}

void OutputDirectory::inspect(bool& exists, mode_t& mode) {
  struct stat st {};
  if (::lstat(target_.c_str(), &st) != 0) {
    if (errno != ENOENT) fail(shown_, errno);
    exists = false;
    mode = static_cast<mode_t>(0777 & ~new_file_mode_mask());
    return;
  }
  if (S_ISLNK(st.st_mode)) {
    refuse("it is a symbolic link; the directory is replaced whole and is never reached through a link, so give the "
           "directory itself");
  }
  if (!S_ISDIR(st.st_mode)) fail(shown_, ENOTDIR);
  struct stat up {};
  if (::stat(parent_.c_str(), &up) != 0) fail(shown_, errno);
  if (up.st_dev != st.st_dev) refuse("it is a mount point, which cannot be replaced whole");
  // Everything in it goes when the new set takes its place: only files of
  // the kind this program writes, nobody's other files.
  const int fd = ::open(target_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fail(shown_, errno);
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) {
    const int err = errno;
    ::close(fd);
    fail(shown_, err);
  }
  std::vector<std::string> foreign;  // shown names, with the kind of an entry that is no regular file
  while (const struct dirent* e = ::readdir(dir)) {
    const std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    struct stat es {};
    if (::fstatat(fd, e->d_name, &es, AT_SYMLINK_NOFOLLOW) != 0) es.st_mode = 0;
    const char* kind = S_ISREG(es.st_mode)   ? ""
                       : S_ISLNK(es.st_mode) ? " (a symbolic link)"
                       : S_ISDIR(es.st_mode) ? " (a directory)"
                       : S_ISFIFO(es.st_mode) ? " (a FIFO)"
                                              : " (not a regular file)";
    if (kind[0] != '\0' || !own_(e->d_name)) foreign.push_back(shown_path(n) + kind);
  }
  ::closedir(dir);
  if (!foreign.empty()) {
    std::sort(foreign.begin(), foreign.end());
    std::string list;
    for (std::size_t k = 0; k < foreign.size() && k < 3; ++k) list += (k > 0 ? ", " : "") + foreign[k];
    if (foreign.size() > 3) list += ", and " + std::to_string(foreign.size() - 3) + " more";
    refuse("it holds what this program does not write: " + list +
           "; the directory is replaced whole, so give a new one, or one that holds only regular files named as " +
           own_names_);
  }
  // The old files are removed after the swap, and a sticky parent lets only
  // the directory's owner move it.
  if (::access(target_.c_str(), W_OK | X_OK) != 0) fail(shown_, errno);
  if ((up.st_mode & S_ISVTX) != 0 && ::geteuid() != 0 && st.st_uid != ::geteuid() && up.st_uid != ::geteuid()) {
    fail(shown_, EPERM);
  }
  exists = true;
  mode = static_cast<mode_t>(st.st_mode & 07777);
}

void OutputDirectory::begin() {
  std::string name = parent_ + "/." + name_ + ".XXXXXX";
  {
    // Known to the signal handler from the moment it exists.
    const HeldSignals held;
    if (::mkdtemp(name.data()) == nullptr) fail(shown_, errno);
    temp_ = name;
    slot_ = claim_dir_slot(temp_, own_);
  }
  temp_fd_ = ::open(temp_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (temp_fd_ < 0) fail(shown_, errno);
}

void OutputDirectory::add(const std::string& name, const std::string& content) {
  const std::string shown = shown_ + "/" + name;
  if (temp_fd_ < 0 || !own_(name.c_str())) fail(shown, EINVAL);
  // A name of its own in a directory of its own: created here, never an
  // entry that was there before (O_EXCL), never through a link.
  const int fd = ::openat(temp_fd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) fail(shown, errno);
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t k = ::write(fd, p, left);
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) {
      const int err = k < 0 ? errno : EIO;
      ::close(fd);
      fail(shown, err);
    }
    p += k;
    left -= static_cast<std::size_t>(k);
  }
  if (::close(fd) != 0) fail(shown, errno);
}

void OutputDirectory::commit() {
  if (temp_fd_ < 0) fail(shown_, EINVAL);
  // The target as it is now: a directory planted or filled during the run is
  // refused as at the start.
  bool exists = false;
  mode_t mode = 0;
  inspect(exists, mode);
  if (::fchmod(temp_fd_, mode) != 0) fail(shown_, errno);
  // Every new file and the directory on the disk before the new set takes
  // the target's name: a crash right after the swap leaves no empty files.
  if (::syncfs(temp_fd_) != 0) fail(shown_, errno);
  ::close(temp_fd_);
  temp_fd_ = -1;
  {
    const HeldSignals held;
    if (!exists) {
      int r = ::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE);
      if (r != 0 && (errno == EINVAL || errno == ENOSYS)) r = ::rename(temp_.c_str(), target_.c_str());
      if (r != 0) fail(shown_, errno);
      temp_.clear();  // nothing of an earlier run to remove
    } else if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) fail(shown_, errno);
      // No exchange on this file system: the old directory aside (a rename
      // over an empty directory of its own), then the new one in.
      std::string aside = parent_ + "/." + name_ + ".XXXXXX";
      if (::mkdtemp(aside.data()) == nullptr) fail(shown_, errno);
      if (::rename(target_.c_str(), aside.c_str()) != 0) {
        const int err = errno;
        ::rmdir(aside.c_str());
        fail(shown_, err);
      }
      if (::rename(temp_.c_str(), target_.c_str()) != 0) {
        const int err = errno;
        ::rename(aside.c_str(), target_.c_str());
        fail(shown_, err);
      }
      // The old tree is what the slot removes from here on.
      release_dir_slot(slot_);
      temp_ = aside;
      slot_ = claim_dir_slot(temp_, own_);
    }
    committed.fetch_add(1);
  }
  // temp_ names the earlier run's tree (or nothing): its files go.
  discard();
  const int dfd = ::open(parent_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
}

}  // namespace csamt::survey
