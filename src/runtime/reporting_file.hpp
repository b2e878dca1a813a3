// An output file stream that keeps the reason of its first failed write.
//
// std::ofstream only sets badbit when a write fails; by the time the caller
// checks the stream, errno may have been reset or overwritten by later calls
// (a write that fails inside a long pass is seen only at the next flush, which
// a bad stream does not even attempt), and the message would lose its reason
// ("cannot write result.out" instead of "... : No space left on device").
// ReportingFile records errno at the failing write itself.
#pragma once

#include <fstream>
#include <ios>
#include <ostream>
#include <string>

namespace csamt {

class ReportingFileBuf : public std::filebuf {
 public:
  // errno of the first failed write, flush or close (EIO when the library
  // gave none); 0 while every one has succeeded.
  int error() const noexcept { return error_; }
  // close() that records the reason of a failure.
  bool close_file();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* s, std::streamsize n) override;
  int sync() override;

 private:
  void note() noexcept;
  int error_ = 0;
};

class ReportingFile : public std::ostream {
 public:
  ReportingFile() : std::ostream(&buf_) {}
  ReportingFile(const ReportingFile&) = delete;
  ReportingFile& operator=(const ReportingFile&) = delete;

  // Opens `path` for writing (created or truncated); false with errno set when
  // it cannot be opened.
  bool open(const std::string& path, std::ios::openmode mode = std::ios::out | std::ios::trunc);
  bool is_open() const { return buf_.is_open(); }
  // Flushes and closes; false when anything written could not be stored.
  bool close();
  // errno of the first failure (see ReportingFileBuf::error), or 0.
  int error() const noexcept { return buf_.error(); }

 private:
  ReportingFileBuf buf_;
};

// The same record for a stream that is not a file of ours (standard output):
// passes everything on to `target` unbuffered and keeps errno of the first
// failed write.
class ReportingStreamBuf : public std::streambuf {
 public:
  explicit ReportingStreamBuf(std::streambuf* target) : target_(target) {}
  int error() const noexcept { return error_; }

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char_type* s, std::streamsize n) override;
  int sync() override;

 private:
  void note() noexcept;
  std::streambuf* target_;
  int error_ = 0;
};

}  // namespace csamt
