#pragma once

#include <string_view>

struct sqlite3;

namespace verdanth::data {

// The engine's LIKE: % matches any run of characters, _ exactly one character (one code point),
// and letters match regardless of case for ASCII only. Both arguments are UTF-8 and are decoded
// the way the engine decodes them, but in full: a NUL is a character like any other, and a
// pattern may be of any length. With an escape character, as LIKE … ESCAPE, the character after
// it stands for itself, % and _ included.
bool likeMatches(std::string_view pattern, std::string_view text);
bool likeMatches(std::string_view pattern, std::string_view text, char32_t escape);

// The one case folding LIKE does: ASCII letters to lower case, every other character as it is
// ('A' matches 'a', 'Ä' does not match 'ä'). The keyword's marks in the detail text fold alike.
char32_t foldAscii(char32_t c);

// Puts likeMatches in place of the engine's LIKE, with and without ESCAPE, on `connection`. The engine's own
// reads its pattern only up to the first NUL (a keyword of one NUL would match every row) and
// refuses a pattern over 50,000 bytes, so a long pasted keyword would fail instead of finding
// nothing. Raises verdanth::Error.
void installLike(sqlite3 *connection);

} // namespace verdanth::data
