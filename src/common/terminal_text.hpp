// Text from outside the program (model tokens, option values, file names) as
// messages show it on a terminal.
//
// A terminal acts on some bytes instead of showing them: ESC starts a control
// sequence (ESC ] 0 ; ... BEL sets the window title), BS and CR move the
// cursor back over what was written, NUL ends a C string early, and some
// Unicode characters are invisible or reorder the line (zero-width spaces,
// bidirectional overrides, the byte-order mark).  terminal_safe keeps
// printable ASCII and valid UTF-8 as they are and writes every other byte as
// \xNN, so a message shows exactly which bytes the input held and cannot
// change what else the user sees.  The result is ASCII plus well-formed UTF-8
// without control characters, so it is also valid XML 1.0 character data
// (after the usual &, <, > escapes).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace csamt {

// Echoed tokens and option values are cut to this many bytes of input.
inline constexpr std::size_t token_limit = 40;
// File names are cut to this many bytes of input.
inline constexpr std::size_t path_limit = 256;
inline constexpr std::size_t no_limit = static_cast<std::size_t>(-1);

// Printable ASCII (0x20..0x7e, the backslash written \\) and valid UTF-8 kept;
// every other byte as \xNN (two lower-case hex digits).  Within valid UTF-8 the
// C1 controls U+0080..U+009F, the invisible and reordering characters
// U+200B..U+200F, U+2028..U+202E, U+2060..U+2069, the byte-order mark U+FEFF
// and the non-characters U+FFFE, U+FFFF are escaped byte by byte too.
// At most `limit` bytes of `bytes` are shown, never part of a UTF-8 sequence;
// `cut` (when given) tells whether anything was left out.
std::string terminal_safe(std::string_view bytes, std::size_t limit = no_limit, bool* cut = nullptr);

// True when terminal_safe shows every byte of `bytes` as it is, a backslash
// apart: printable ASCII and valid UTF-8 without the C1 controls and the
// invisible or reordering characters listed above.  Text that passes can go
// into a terminal, a CSV cell or an XML document unchanged.
bool terminal_plain(std::string_view bytes);

// A token as a message echoes it: terminal_safe, cut to token_limit bytes,
// between `quote` characters, then "..." when it was cut, and a hint when it
// holds a UTF-8 byte-order mark: "\xef\xbb\xbf3" (\xef\xbb\xbf is a UTF-8
// byte-order mark, invisible in most editors).
std::string quoted_token(std::string_view bytes, char quote = '"');

// The same without the quotes (for tokens already known to be plain, such as
// a run of digits): cut to token_limit bytes, then "...".
std::string cut_token(std::string_view bytes);

// A file name as a message shows it: terminal_safe, cut to path_limit bytes,
// then "...".
std::string shown_path(std::string_view path);

}  // namespace csamt
