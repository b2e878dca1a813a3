/*
 * Turns bytes from outside into message text by walking them one character at a time. A UTF-8
 * decoder finds the length and code point at each position, and a second test picks out valid
 * characters that must still be escaped. The escaping loop and the yes/no check share both, and
 * have to agree on what is shown unchanged. The token and path helpers wrap the escaping loop with
 * a length limit and a cut marker.
 */
#include "common/terminal_text.hpp"

namespace csamt {
namespace {

bool continuation(unsigned char c) { return (c & 0xc0) == 0x80; }

// Length of the valid UTF-8 sequence at s[i] (2 to 4) and its code point, or 0
// when the bytes there are not one (overlong forms, surrogates and values above
// U+10FFFF are not valid UTF-8).
std::size_t utf8_sequence(std::string_view s, std::size_t i, char32_t& cp) {
  const auto b = [&s](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  std::size_t n = 0;
  unsigned char lo = 0x80, hi = 0xbf;  // range of the second byte
  if (c >= 0xc2 && c <= 0xdf) {
    n = 2;
  } else if (c >= 0xe0 && c <= 0xef) {
    n = 3;
    if (c == 0xe0) lo = 0xa0;
    if (c == 0xed) hi = 0x9f;
  } else if (c >= 0xf0 && c <= 0xf4) {
    n = 4;
    if (c == 0xf0) lo = 0x90;
    if (c == 0xf4) hi = 0x8f;
  } else {
    return 0;
  }
  // Must come before the reads below: a sequence cut off by the end of the input returns 0 instead
  // of being read past it.
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t k = 2; k < n; ++k) {
    if (!continuation(b(i + k))) return 0;
  }
  // The mask keeps the payload bits of the lead byte: for c3 a9, n = 2 gives 0xff >> 3 = 0x1f, so
  // cp starts as 3 and becomes (3 << 6) | 0x29 = 0xe9.
  cp = static_cast<char32_t>(c & (0xff >> (n + 1)));
  for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | static_cast<char32_t>(b(i + k) & 0x3f);
  return n;
}

// Valid code points a terminal does not simply show.
bool hidden(char32_t cp) {
  return (cp >= 0x80 && cp <= 0x9f) || (cp >= 0x200b && cp <= 0x200f) || (cp >= 0x2028 && cp <= 0x202e) ||
         (cp >= 0x2060 && cp <= 0x2069) || cp == 0xfeff || cp == 0xfffe || cp == 0xffff;
}

void put_escape(std::string& out, unsigned char c) {
  static const char hex[] = "0123456789abcdef";
  out += "\\x";
  out += hex[c >> 4];
  out += hex[c & 0xf];
}

constexpr std::string_view bom = "\xef\xbb\xbf";

}  // namespace

std::string terminal_safe(std::string_view bytes, std::size_t limit, bool* cut) {
  std::string out;
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    std::size_t n = 1;
    char32_t cp = 0;
    if (c >= 0x80) {
      n = utf8_sequence(bytes, i, cp);
      // An invalid byte is consumed alone, so c3 41 comes out as \xc3 followed by A.
      if (n == 0) n = 1;
    }
    // The limit counts input bytes, not output: at limit 40 a two-byte sequence at offset 39 would
    // reach 41, so the text stops after 39 bytes.
    if (i + n > limit) break;
    if (c == '\\') {
      out += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else if (n > 1 && !hidden(cp)) {
      out.append(bytes.substr(i, n));
    } else {
      for (std::size_t k = 0; k < n; ++k) put_escape(out, static_cast<unsigned char>(bytes[i + k]));
    }
    i += n;
  }
  if (cut != nullptr) *cut = i < bytes.size();
  return out;
}

bool terminal_plain(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x20 && c < 0x7f) {
      ++i;
      continue;
    }
    char32_t cp = 0;
    const std::size_t n = c >= 0x80 ? utf8_sequence(bytes, i, cp) : 0;
    if (n == 0 || hidden(cp)) return false;
    i += n;
  }
  return true;
}

std::string quoted_token(std::string_view bytes, char quote) {
  bool cut = false;
  std::string out(1, quote);
  out += terminal_safe(bytes, token_limit, &cut);
  out += quote;
  if (cut) out += "...";
  // The whole token is searched, so the hint appears even when the mark lies beyond the cut.
  if (bytes.find(bom) != std::string_view::npos) {
    out += " (\\xef\\xbb\\xbf is a UTF-8 byte-order mark, invisible in most editors)";
  }
  return out;
}

std::string cut_token(std::string_view bytes) {
  bool cut = false;
  std::string out = terminal_safe(bytes, token_limit, &cut);
  if (cut) out += "...";
  return out;
}

std::string shown_path(std::string_view path) {
  bool cut = false;
  std::string out = terminal_safe(path, path_limit, &cut);
  if (cut) out += "...";
  return out;
}

}  // namespace csamt
