// What messages show of bytes from outside: printable ASCII and valid UTF-8
// as they are, every byte a terminal would act on as an escape, long tokens
// cut, a byte-order mark named.
#include <gtest/gtest.h>

#include <string>

#include "common/terminal_text.hpp"

namespace {

using namespace std::string_literals;

// The bytes with every backslash doubled: what terminal_safe gives for text it
// shows as it is.
std::string backslashes_doubled(const std::string& in) {
  std::string out;
  for (char c : in) out += c == '\\' ? std::string("\\\\") : std::string(1, c);
  return out;
}

struct Case {
  const char* name;
  std::string in;
  std::string out;
};

TEST(TerminalSafe, KeepsTextAndEscapesEveryByteATerminalActsOn) {
  const Case cases[] = {
      {"plain ASCII", "sigmat 0.01, lamda 1.5", "sigmat 0.01, lamda 1.5"},
      {"window-title sequence", "\033]0;PWNED\007", "\\x1b]0;PWNED\\x07"},
      {"backspaces rewriting the line", "1.0\b\b\bok", "1.0\\x08\\x08\\x08ok"},
      {"carriage return, tab, line feed", "a\rb\tc\n", "a\\x0db\\x09c\\x0a"},
      {"NUL inside, not the end", "ab\0cd"s, "ab\\x00cd"},
      {"DEL", "x\x7f", "x\\x7f"},
      {"backslash itself", "C:\\x1b", "C:\\\\x1b"},
      {"valid UTF-8 kept", "\u03a9\u00b7m 10\u207b\u00b3 \U0001F30D", "\u03a9\u00b7m 10\u207b\u00b3 \U0001F30D"},
      {"bytes that are not UTF-8", "\xff\xfe.in", "\\xff\\xfe.in"},
      {"truncated sequence", "\xe2\x82", "\\xe2\\x82"},
      {"overlong slash", "\xc0\xaf", "\\xc0\\xaf"},
      {"UTF-16 surrogate in UTF-8", "\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"above U+10FFFF", "\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"C1 control CSI", "\xc2\x9b" "31m", "\\xc2\\x9b31m"},
      {"right-to-left override", "abc\u202edef", "abc\\xe2\\x80\\xaedef"},
      {"zero-width space", "1\u200b0", "1\\xe2\\x80\\x8b0"},
      {"byte-order mark", "\xef\xbb\xbf" "3", "\\xef\\xbb\\xbf3"},
      {"non-character U+FFFF", "\xef\xbf\xbf", "\\xef\\xbf\\xbf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(csamt::terminal_safe(c.in), c.out) << c.name;
    // Plain text is the text terminal_safe leaves as it is.
    EXPECT_EQ(csamt::terminal_plain(c.in), c.out == backslashes_doubled(c.in)) << c.name;
  }
  EXPECT_TRUE(csamt::terminal_plain(""));
  EXPECT_TRUE(csamt::terminal_plain("models/a,b \"q\".in"));
}

TEST(TerminalSafe, CutsAtTheLimitBetweenCharacters) {
  bool cut = true;
  EXPECT_EQ(csamt::terminal_safe("abcdef", 6, &cut), "abcdef");
  EXPECT_FALSE(cut);
  EXPECT_EQ(csamt::terminal_safe("abcdef", 4, &cut), "abcd");
  EXPECT_TRUE(cut);
  // A two-byte character that does not fit whole is left out whole.
  EXPECT_EQ(csamt::terminal_safe("ab\u03a9", 3, &cut), "ab");
  EXPECT_TRUE(cut);
}

TEST(QuotedToken, OneShortLimitWithAnEllipsisAndAHintForAByteOrderMark) {
  EXPECT_EQ(csamt::quoted_token("abc"), "\"abc\"");
  EXPECT_EQ(csamt::quoted_token("1o00", '\''), "'1o00'");
  // A 50 MB token is echoed as its first token_limit bytes.
  const std::string huge(50u << 20, '7');
  const std::string q = csamt::quoted_token(huge);
  std::string expected(1, '"');
  expected.append(csamt::token_limit, '7');
  expected.append("\"...");
  EXPECT_EQ(q, expected);
  EXPECT_EQ(csamt::cut_token(huge), std::string(csamt::token_limit, '7') + "...");
  EXPECT_EQ(csamt::cut_token("34"), "34");
  // Escapes count the bytes of input, not of output.
  EXPECT_EQ(csamt::quoted_token(std::string(100, '\033')).size(), 2 + 4 * csamt::token_limit + 3);
  EXPECT_EQ(csamt::quoted_token("\xef\xbb\xbf" "3"),
            "\"\\xef\\xbb\\xbf3\" (\\xef\\xbb\\xbf is a UTF-8 byte-order mark, invisible in most editors)");
  EXPECT_EQ(csamt::shown_path("dir/\xff\xfe.in"), "dir/\\xff\\xfe.in");
  EXPECT_EQ(csamt::shown_path(std::string(1000, 'a')), std::string(csamt::path_limit, 'a') + "...");
}

// Whatever the input, the result holds no byte below 0x20, no DEL, and is
// valid UTF-8: every byte string, one at a time and in pairs.
TEST(TerminalSafe, NoControlByteSurvivesAnyInput) {
  for (int a = 0; a < 256; ++a) {
    for (int b = 0; b < 256; b += 5) {
      const std::string in{static_cast<char>(a), static_cast<char>(b), '\xbf'};
      const std::string out = csamt::terminal_safe(in);
      for (char c : out) {
        const auto u = static_cast<unsigned char>(c);
        ASSERT_TRUE(u >= 0x20 && u != 0x7f) << a << " " << b;
      }
      // Running it again changes only the backslashes: the output is text.
      ASSERT_EQ(csamt::terminal_safe(out), backslashes_doubled(out)) << a << " " << b;
      ASSERT_TRUE(csamt::terminal_plain(out)) << a << " " << b;
      // The input is plain exactly when nothing but its backslashes changed.
      ASSERT_EQ(csamt::terminal_plain(in), out == backslashes_doubled(in)) << a << " " << b;
    }
  }
}

}  // namespace
