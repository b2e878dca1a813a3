#include "io/model_input.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <system_error>
#include <vector>

#include "common/terminal_text.hpp"
#include "io/trap_hold.hpp"

namespace csamt {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

struct Token {
  std::string_view text;
  int line = 0;  // 1-based
};

// List-directed reading of one file held in memory.  Each read begins at the
// start of the line after the one where the previous read ended.
class Reader {
 public:
  // Lines end at LF, CR LF (DOS) or a lone CR (old Mac OS).
  Reader(const std::string& text, const std::string& name) : name_(shown_path(name)) {
    std::size_t start = 0;
    while (start < text.size()) {
      std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) end = text.size();
      lines_.emplace_back(text.data() + start, end - start);
      start = end + 1;
      if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
    }
  }

  void begin_read() {
    line_ = next_line_;
    col_ = 0;
    comma_seen_ = true;  // a comma before the first value would be an empty value
  }

  void end_read() { next_line_ = line_ + 1; }

  // The next value of the current read; `what` names it for messages.
  Token next(const std::string& what) {
    for (;;) {
      if (line_ >= lines_.size()) {
        if (lines_.empty()) fail_at(1, "the file is empty; expected " + what);
        throw ModelInputError(name_ + ": the file ends after line " + std::to_string(lines_.size()) +
                              ", before " + what);
      }
      const std::string_view l = lines_[line_];
      while (col_ < l.size() && is_blank(l[col_])) ++col_;
      if (col_ >= l.size()) {
        ++line_;
        col_ = 0;
        continue;
      }
      if (l[col_] == ',') {
        if (comma_seen_) fail_at(line_ + 1, "an empty value (nothing between two commas) where " + what +
                                                " was expected");
        comma_seen_ = true;
        ++col_;
        continue;
      }
      const std::size_t start = col_;
      while (col_ < l.size() && !is_blank(l[col_]) && l[col_] != ',') ++col_;
      comma_seen_ = false;
      return Token{l.substr(start, col_ - start), static_cast<int>(line_) + 1};
    }
  }

  [[noreturn]] void fail_at(int line, const std::string& msg) const {
    throw ModelInputError(name_ + ", line " + std::to_string(line) + ": " + msg);
  }

 private:
  std::string name_;
  std::vector<std::string_view> lines_;
  std::size_t next_line_ = 0;
  std::size_t line_ = 0;
  std::size_t col_ = 0;
  bool comma_seen_ = true;
};

// The offending text as the message shows it: quoted, cut short, every byte a
// terminal would act on written as an escape (a binary or hostile file would
// otherwise put its bytes, control sequences included, into the message).
std::string quoted(std::string_view s) { return quoted_token(s); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A real constant: [sign] digits [. [digits]] | [sign] . digits, then an
// optional exponent letter e, E, d or D with [sign] digits.  Rewritten into
// `out` without a plus sign and with the letter e, ready for from_chars.
bool normalise_real(std::string_view t, std::string& out) {
  out.clear();
  std::size_t i = 0;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
    if (t[i] == '-') out.push_back('-');
    ++i;
  }
  std::size_t mantissa_digits = 0;
  while (i < t.size() && is_digit(t[i])) out.push_back(t[i++]), ++mantissa_digits;
  if (i < t.size() && t[i] == '.') {
    out.push_back(t[i++]);
    while (i < t.size() && is_digit(t[i])) out.push_back(t[i++]), ++mantissa_digits;
  }
  if (mantissa_digits == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E' || t[i] == 'd' || t[i] == 'D')) {
    out.push_back('e');
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
      if (t[i] == '-') out.push_back('-');
      ++i;
    }
    std::size_t exp_digits = 0;
    while (i < t.size() && is_digit(t[i])) out.push_back(t[i++]), ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == t.size();
}

struct RealValue {
  double v;
  Token tok;
};

RealValue read_real(Reader& r, const std::string& what) {
  const Token tok = r.next(what);
  std::string norm;
  if (!normalise_real(tok.text, norm)) {
    r.fail_at(tok.line, "expected " + what + " (a real number), found " + quoted(tok.text));
  }
  double v = 0.0;
  std::from_chars_result res;
  {
    // Decimal-to-binary conversion of an out-of-range number raises overflow
    // or underflow; here that is an input error, reported below.
    TrapHold hold;
    res = std::from_chars(norm.data(), norm.data() + norm.size(), v);
  }
  const bool tiny = v != 0.0 && std::fpclassify(v) == FP_SUBNORMAL;
  if (res.ec != std::errc() || !std::isfinite(v) || tiny) {
    r.fail_at(tok.line, what + " " + quoted(tok.text) + " is outside the normal range of 64-bit reals");
  }
  return RealValue{v, tok};
}

int read_layer_count(Reader& r) {
  const std::string what = "the layer count (an integer)";
  const Token tok = r.next(what);
  std::string_view t = tok.text;
  std::string_view digits = t;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) digits.remove_prefix(1);
  bool ok = !digits.empty();
  for (char c : digits) ok = ok && is_digit(c);
  if (!ok) r.fail_at(tok.line, "expected " + what + ", found " + quoted(t));
  long long n = 0;
  if (t[0] == '+') t.remove_prefix(1);
  const auto res = std::from_chars(t.data(), t.data() + t.size(), n);
  if (res.ec != std::errc() || n < 1 || n > LayerModel::max_layers) {
    r.fail_at(tok.line, "the layer count " + cut_token(tok.text) + " is outside 1.." +
                            std::to_string(LayerModel::max_layers));
  }
  return static_cast<int>(n);
}

void require_positive(const Reader& r, double v, int line, const std::string& what, std::string_view text) {
  if (!(v > 0.0)) r.fail_at(line, what + " must be positive, found " + quoted(text));
}

}  // namespace

LayerModel read_model_text(const std::string& text, const std::string& name) {
  Reader r(text, name);
  r.begin_read();
  const int mcap = read_layer_count(r);
  r.end_read();

  LayerModel m;
  m.mcap = mcap;
  for (int i = 1; i <= mcap; ++i) {
    const bool basement = i == mcap;
    const std::string layer = "layer " + std::to_string(i) + (basement && mcap > 1 ? " (the basement)" : "");
    const int values = basement ? 2 : 3;
    const char* names[] = {"sigmat", "lamda", "the thickness"};
    r.begin_read();
    for (int k = 0; k < values; ++k) {
      const std::string what = std::string(names[k]) + " of " + layer;
      const RealValue rv = read_real(r, what);
      // A conductivity, anisotropy coefficient or thickness <= 0 describes no
      // earth: the response would be wrong, or trap, without saying why.
      require_positive(r, rv.v, rv.tok.line, what, rv.tok.text);
      m.par(3 * (i - 1) + 1 + k) = rv.v;
    }
    r.end_read();
  }
  return m;
}

LayerModel read_model_file(const std::string& path) {
  const std::string shown = shown_path(path);
  // Opened without waiting, so that a FIFO with no writer is refused at once
  // rather than blocking the run.
  errno = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw ModelInputError(shown + ": cannot open the model file: " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    throw ModelInputError(shown + ": cannot read the model file: " + std::strerror(errno));
  }
  if (S_ISDIR(st.st_mode)) {
    throw ModelInputError(shown + ": cannot read the model file: " + std::strerror(EISDIR));
  }
  if (!S_ISREG(st.st_mode)) {
    const char* kind = S_ISFIFO(st.st_mode) ? "a FIFO"
                       : S_ISCHR(st.st_mode) ? "a character device"
                       : S_ISBLK(st.st_mode) ? "a block device"
                       : S_ISSOCK(st.st_mode) ? "a socket"
                                              : "not a regular file";
    throw ModelInputError(shown + ": cannot read the model file: it is " + std::string(kind) +
                          ", not a regular file");
  }
  const auto too_large = [&shown](unsigned long long size) {
    return ModelInputError(shown + ": the model file holds " + std::to_string(size) +
                           " bytes or more; a model is a few hundred bytes, and at most " +
                           std::to_string(max_model_file_bytes) + " are read");
  };
  if (st.st_size > static_cast<off_t>(max_model_file_bytes)) {
    throw too_large(static_cast<unsigned long long>(st.st_size));
  }
  std::string text;
  char buf[4096];
  for (;;) {
    errno = 0;
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ModelInputError(shown + ": cannot read the model file: " + std::strerror(errno));
    }
    text.append(buf, static_cast<std::size_t>(n));
    // The file may have grown since fstat.
    if (text.size() > max_model_file_bytes) throw too_large(text.size());
  }
  return read_model_text(text, path);
}

}  // namespace csamt
