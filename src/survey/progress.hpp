// Progress of a survey on standard error: evaluations done out of all, and the
// time left estimated from the mean time per evaluation so far.  Shown only
// when standard error is a terminal, so logs and pipelines stay clean.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>

namespace csamt::survey {

// "  412/820 receiver-frequency evaluations (50%), about 12 s left"
std::string progress_line(std::size_t done, std::size_t total, double elapsed_seconds);

// "3 min 05 s", "12 s", "1 h 02 min".
std::string duration_text(double seconds);

class Progress {
 public:
  // Enabled when `out` is a terminal.
  Progress(std::size_t total, std::FILE* out);
  bool enabled() const noexcept { return enabled_; }
  void update(std::size_t done);
  // The last line, then a line end.
  void finish(std::size_t done);

 private:
  std::size_t total_;
  std::FILE* out_;
  bool enabled_;
  std::size_t width_ = 0;
  std::chrono::steady_clock::time_point start_;
};

}  // namespace csamt::survey
