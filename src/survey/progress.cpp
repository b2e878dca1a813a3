/*
 * Formats a one-line progress display and redraws it in place. update builds the text with
 * progress_line, which takes its times from duration_text, and remembers the line's width for the
 * next redraw; finish draws once more and ends the line. Elapsed time counts from construction, so
 * work done before the first evaluation enters the estimate.
 */
#include "survey/progress.hpp"

#include <unistd.h>

#include <cmath>

namespace csamt::survey {

std::string duration_text(double seconds) {
  // Rounding comes before the split into units, so 59.6 gives "1 min 00 s" and not "60 s".
  const long s = static_cast<long>(std::lround(seconds < 0.0 ? 0.0 : seconds));
  char buf[64];
  if (s < 60) {
    std::snprintf(buf, sizeof buf, "%ld s", s);
  } else if (s < 3600) {
    std::snprintf(buf, sizeof buf, "%ld min %02ld s", s / 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%ld h %02ld min", s / 3600, (s % 3600) / 60);
  }
  return buf;
}

std::string progress_line(std::size_t done, std::size_t total, double elapsed_seconds) {
  // Integer division rounds down, so 819 of 820 shows 99%; a total of zero counts as complete,
  // which avoids dividing by it.
  const int percent = total == 0 ? 100 : static_cast<int>((100 * done) / total);
  char buf[160];
  std::snprintf(buf, sizeof buf, "  %zu/%zu receiver-frequency evaluations (%d%%)", done, total, percent);
  std::string line = buf;
  if (done >= total) {
    line += ", done in " + duration_text(elapsed_seconds);
  } else if (done > 0) {
    // Mean time so far times what remains: 10 of 40 in 5 s leaves 0.5 * 30 = 15 s.
    const double left = elapsed_seconds / static_cast<double>(done) * static_cast<double>(total - done);
    line += ", about " + duration_text(left) + " left";
  }
  return line;
}

Progress::Progress(std::size_t total, std::FILE* out)
    : total_(total), out_(out), enabled_(out != nullptr && isatty(fileno(out)) == 1),
      start_(std::chrono::steady_clock::now()) {}

void Progress::update(std::size_t done) {
  if (!enabled_) return;
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  const std::string line = progress_line(done, total_, elapsed);
  // Blank out what is left of a longer previous line.
  const std::size_t pad = width_ > line.size() ? width_ - line.size() : 0;
  std::fprintf(out_, "\r%s%*s", line.c_str(), static_cast<int>(pad), "");
  std::fflush(out_);
  width_ = line.size();
}

void Progress::finish(std::size_t done) {
  if (!enabled_) return;
  update(done);
  std::fputc('\n', out_);
  std::fflush(out_);
}

}  // namespace csamt::survey
