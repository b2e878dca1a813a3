/*
 * Keeps the errno of the first output failure until the caller asks for it. The buffer overrides
 * clear errno, forward the operation and call note when its result signals failure. ReportingFile
 * owns such a buffer and turns the outcome of opening and closing into stream state.
 */
#include "runtime/reporting_file.hpp"

#include <cerrno>

namespace csamt {

void ReportingFileBuf::note() noexcept {
  // Later failures leave the first reason in place.
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

ReportingFileBuf::int_type ReportingFileBuf::overflow(int_type c) {
  // Cleared so that a stale value from an earlier call cannot be recorded as the reason.
  errno = 0;
  const int_type r = std::filebuf::overflow(c);
  if (traits_type::eq_int_type(r, traits_type::eof())) note();
  return r;
}

std::streamsize ReportingFileBuf::xsputn(const char_type* s, std::streamsize n) {
  errno = 0;
  const std::streamsize k = std::filebuf::xsputn(s, n);
  if (k < n) note();
  return k;
}

int ReportingFileBuf::sync() {
  errno = 0;
  const int r = std::filebuf::sync();
  if (r != 0) note();
  return r;
}

bool ReportingFileBuf::close_file() {
  // A file already closed still reports an earlier failure.
  if (!is_open()) return error_ == 0;
  errno = 0;
  if (close() == nullptr) note();
  return error_ == 0;
}

void ReportingStreamBuf::note() noexcept {
  if (error_ == 0) error_ = errno != 0 ? errno : EIO;
}

ReportingStreamBuf::int_type ReportingStreamBuf::overflow(int_type c) {
  // An eof argument carries no character, so success is returned without touching the target.
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  errno = 0;
  const int_type r = target_->sputc(traits_type::to_char_type(c));
  if (traits_type::eq_int_type(r, traits_type::eof())) note();
  return r;
}

std::streamsize ReportingStreamBuf::xsputn(const char_type* s, std::streamsize n) {
  errno = 0;
  const std::streamsize k = target_->sputn(s, n);
  if (k < n) note();
  return k;
}

int ReportingStreamBuf::sync() {
  errno = 0;
  const int r = target_->pubsync();
  if (r != 0) note();
  return r;
}

bool ReportingFile::open(const std::string& path, std::ios::openmode mode) {
  errno = 0;
  if (buf_.open(path, mode | std::ios::out) == nullptr) {
    if (errno == 0) errno = EIO;
    setstate(std::ios::failbit);
    return false;
  }
  clear();
  return true;
}

bool ReportingFile::close() {
  // close_file comes first so that the file is closed even when the stream is already bad.
  const bool ok = buf_.close_file() && good();
  if (!ok) setstate(std::ios::badbit);
  return ok;
}

}  // namespace csamt
