#include "io/format.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace csamt::fmt {
namespace {

std::string stars(int w) { return std::string(static_cast<std::size_t>(w > 0 ? w : 0), '*'); }

std::string right(const std::string& body, int w) {
  if (static_cast<int>(body.size()) > w) return stars(w);
  return std::string(static_cast<std::size_t>(w) - body.size(), ' ') + body;
}

// Fits "sign 0.rest" into w columns, dropping the optional leading zero when
// the full form is one column too wide.
std::string fit_optional_zero(const std::string& sign, const std::string& int_part, const std::string& rest,
                              int w) {
  std::string full = sign + int_part + rest;
  if (static_cast<int>(full.size()) <= w) return right(full, w);
  if (int_part == "0") return right(sign + rest, w);
  return stars(w);
}

std::string special(double v, int w) {
  if (std::isnan(v)) return right("NaN", w);
  const bool neg = std::signbit(v);
  const std::string longer = neg ? "-Infinity" : "Infinity";
  if (static_cast<int>(longer.size()) <= w) return right(longer, w);
  return right(neg ? "-Inf" : "Inf", w);
}

}  // namespace

std::string edit_e(double v, int w, int d) {
  if (d < 1) d = 1;
  if (!std::isfinite(v)) return special(v, w);

  std::string digits;
  int exponent = 0;  // of the 0.ddd mantissa
  if (v == 0.0) {
    digits.assign(static_cast<std::size_t>(d), '0');
  } else {
    // %e gives d.ddd e+XX with correct rounding of the exact binary value.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*e", d - 1, std::fabs(v));
    const char* p = buf;
    digits.push_back(*p++);
    if (*p == '.') ++p;
    while (*p != 'e') digits.push_back(*p++);
    ++p;
    exponent = std::atoi(p) + 1;
  }

  const int mag = exponent < 0 ? -exponent : exponent;
  char ebuf[16];
  if (mag <= 99) {
    std::snprintf(ebuf, sizeof ebuf, "E%c%02d", exponent < 0 ? '-' : '+', mag);
  } else {
    std::snprintf(ebuf, sizeof ebuf, "%c%03d", exponent < 0 ? '-' : '+', mag);
  }
  const std::string sign = v < 0.0 ? "-" : "";
  return fit_optional_zero(sign, "0", "." + digits + ebuf, w);
}

std::string edit_f(double v, int w, int d) {
  if (d < 0) d = 0;
  if (!std::isfinite(v)) return special(v, w);
  std::string text;
  const int n = std::snprintf(nullptr, 0, "%#.*f", d, std::fabs(v));
  text.resize(static_cast<std::size_t>(n) + 1);
  std::snprintf(text.data(), text.size(), "%#.*f", d, std::fabs(v));
  text.resize(static_cast<std::size_t>(n));
  const std::size_t point = text.find('.');
  const std::string sign = v < 0.0 ? "-" : "";
  return fit_optional_zero(sign, text.substr(0, point), text.substr(point), w);
}

void put_i(char* out, long long v, int w) noexcept {
  char digits[24];
  int n = 0;
  const bool neg = v < 0;
  // Work on the negative magnitude so that the most negative value is safe.
  long long t = neg ? v : -v;
  do {
    digits[n++] = static_cast<char>('0' - (t % 10));
    t /= 10;
  } while (t != 0);
  const int len = n + (neg ? 1 : 0);
  if (len > w) {
    for (int i = 0; i < w; ++i) out[i] = '*';
    return;
  }
  int pos = 0;
  for (; pos < w - len; ++pos) out[pos] = ' ';
  if (neg) out[pos++] = '-';
  while (n > 0) out[pos++] = digits[--n];
}

std::string edit_i(long long v, int w) {
  std::string s(static_cast<std::size_t>(w > 0 ? w : 0), ' ');
  put_i(s.data(), v, w);
  return s;
}

std::string free_real(double v) {
  char buf[400];
  // Shortest round-trip digits; fixed notation for magnitudes a reader takes in
  // at a glance (the sweep's 0.0001 to 10000 Hz among them), otherwise whichever
  // of fixed and scientific is shorter.
  const double mag = std::fabs(v);
  const bool plain = mag >= 1e-4 && mag < 1e15;
  const auto res = plain ? std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed)
                         : std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (std::isfinite(v) && s.find_first_of(".e") == std::string::npos) s += ".0";
  return s;
}

std::string free_complex(cplx z) {
  std::string s(1, '(');
  s += free_real(z.real());
  s += ',';
  s += free_real(z.imag());
  s += ')';
  return s;
}

}  // namespace csamt::fmt
