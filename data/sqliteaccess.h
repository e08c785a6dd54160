#pragma once

#include <cstddef>
#include <sqlite3.h>
#include <string_view>

class QSqlDatabase;

namespace verdanth::data {

// The SQLite connection under a Qt connection, or nullptr when it is not an open SQLite one.
// The driver hands out its handle for exactly this: work the Qt API has no call for.
sqlite3 *sqliteHandle(const QSqlDatabase &db);

// Well-formed UTF-8 (no overlong form, surrogate or code above U+10FFFF): where the engine's
// reading of a text and its bytes agree, so a byte search finds what character matching finds.
bool wellFormed(const unsigned char *s, std::size_t n);
// Where `keyword`'s bytes first stand in `text` (npos if nowhere), and whether its last two
// bytes stand anywhere in `text` (always true for a keyword of one byte).
struct BytesFound
{
    std::size_t at;
    bool tailSeen;
};
BytesFound findBytes(std::string_view text, std::string_view keyword);
bool hasAsciiLetter(std::string_view s);
bool containsIgnoringAsciiCase(std::string_view text, std::string_view keyword);

} // namespace verdanth::data
