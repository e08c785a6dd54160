#include "sqliteaccess.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace verdanth::data {

sqlite3 *sqliteHandle(const QSqlDatabase &db)
{
    const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        return nullptr;
    }
    return *static_cast<sqlite3 *const *>(handle.constData());
}

namespace {

enum Compare
{
    Match,
    NoMatch,
    NoWildcardMatch
};

// One character as SQLite reads it: a lead byte takes every continuation byte after it, and
// what is no character (overlong ASCII, a surrogate, U+FFFE, U+FFFF) reads as U+FFFD.
std::uint32_t readUtf8(const unsigned char *&z)
{
    std::uint32_t c = *z++;
    if (c >= 0xC0) {
        static const unsigned char lead[64] = {
            0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
            0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
            0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
            0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00};
        c = lead[c - 0xC0];
        while ((*z & 0xC0) == 0x80) {
            c = (c << 6) + (0x3F & *z++);
        }
        if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE) {
            c = 0xFFFD;
        }
    }
    return c;
}

std::uint32_t asciiLower(std::uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

std::uint32_t asciiUpper(std::uint32_t c)
{
    return c >= 'a' && c <= 'z' ? c - 0x20 : c;
}

// SQLite's own matching, step for step, so that every pattern gets its answer.
Compare patternCompare(const unsigned char *pattern, const unsigned char *text)
{
    std::uint32_t c;
    while ((c = readUtf8(pattern)) != 0) {
        if (c == '%') {
            // Runs of % and _ after it: each _ takes one character of the text.
            while ((c = readUtf8(pattern)) == '%' || c == '_') {
                if (c == '_' && readUtf8(text) == 0) {
                    return NoWildcardMatch;
                }
            }
            if (c == 0) {
                return Match;
            }
            if (c < 0x80) {
                const char stop[3] = {static_cast<char>(asciiUpper(c)), static_cast<char>(asciiLower(c)), 0};
                while (true) {
                    text += std::strcspn(reinterpret_cast<const char *>(text), stop);
                    if (*text == 0) {
                        break;
                    }
                    ++text;
                    const Compare result = patternCompare(pattern, text);
                    if (result != NoMatch) {
                        return result;
                    }
                }
            } else {
                std::uint32_t c2;
                while ((c2 = readUtf8(text)) != 0) {
                    if (c2 != c) {
                        continue;
                    }
                    const Compare result = patternCompare(pattern, text);
                    if (result != NoMatch) {
                        return result;
                    }
                }
            }
            return NoWildcardMatch;
        }
        const std::uint32_t c2 = readUtf8(text);
        if (c == c2) {
            continue;
        }
        if (c < 0x80 && c2 < 0x80 && asciiLower(c) == asciiLower(c2)) {
            continue;
        }
        if (c == '_' && c2 != 0) {
            continue;
        }
        return NoMatch;
    }
    return *text == 0 ? Match : NoMatch;
}

// Well-formed UTF-8 (no overlong form, surrogate or code above U+10FFFF): where SQLite's reading
// and the bytes agree, so a byte search finds what SQLite's matching finds.
bool wellFormed(const unsigned char *s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            // Runs of ASCII eight bytes at a time.
            while (i + 8 <= n) {
                std::uint64_t word;
                std::memcpy(&word, s + i, 8);
                if ((word & 0x8080808080808080ULL) != 0) {
                    break;
                }
                i += 8;
            }
            continue;
        }
        // The common case of Chinese text: three-byte characters that need no range check, with
        // lead and continuation bytes tested together.
        const std::size_t before = i;
        while (i + 3 <= n) {
            const std::uint32_t word = s[i] | (std::uint32_t(s[i + 1]) << 8) | (std::uint32_t(s[i + 2]) << 16);
            const std::uint32_t lead = word & 0xFF;
            if ((word & 0xC0C0F0) != 0x8080E0 || lead == 0xE0 || lead == 0xED) {
                break;
            }
            i += 3;
        }
        if (i != before) {
            continue;
        }
        const auto continuation = [&](std::size_t k) { return i + k < n && (s[i + k] & 0xC0) == 0x80; };
        if (c >= 0xC2 && c <= 0xDF) {
            if (!continuation(1)) {
                return false;
            }
            i += 2;
        } else if (c == 0xE0 || c == 0xED) {
            if (!continuation(1) || !continuation(2) || (c == 0xE0 && s[i + 1] < 0xA0) ||
                (c == 0xED && s[i + 1] > 0x9F)) {
                return false;
            }
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4) {
            if (!continuation(1) || !continuation(2) || !continuation(3) || (c == 0xF0 && s[i + 1] < 0x90) ||
                (c == 0xF4 && s[i + 1] > 0x8F)) {
                return false;
            }
            i += 4;
        } else {
            return false;
        }
    }
    return true;
}

bool hasAsciiLetter(std::string_view s)
{
    for (const char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            return true;
        }
    }
    return false;
}

// The keyword of a pattern "%keyword%" whose keyword holds no wildcard and no character that
// SQLite would read otherwise than its bytes say (U+FFFD and the two it reads as U+FFFD match
// more than their bytes); empty when the pattern is of another form.
std::string_view plainKeyword(const unsigned char *pattern)
{
    const std::size_t n = std::strlen(reinterpret_cast<const char *>(pattern));
    if (n < 3 || pattern[0] != '%' || pattern[n - 1] != '%') {
        return {};
    }
    const std::string_view keyword(reinterpret_cast<const char *>(pattern) + 1, n - 2);
    if (keyword.find_first_of("%_") != std::string_view::npos ||
        !wellFormed(reinterpret_cast<const unsigned char *>(keyword.data()), keyword.size()) ||
        keyword.find("\xEF\xBF\xBD") != std::string_view::npos ||
        keyword.find("\xEF\xBF\xBE") != std::string_view::npos ||
        keyword.find("\xEF\xBF\xBF") != std::string_view::npos) {
        return {};
    }
    return keyword;
}

bool containsIgnoringAsciiCase(std::string_view text, std::string_view keyword)
{
    if (keyword.size() > text.size()) {
        return false;
    }
    for (std::size_t i = 0; i + keyword.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < keyword.size() && asciiLower(static_cast<unsigned char>(text[i + k])) ==
                                         asciiLower(static_cast<unsigned char>(keyword[k]))) {
            ++k;
        }
        if (k == keyword.size()) {
            return true;
        }
    }
    return false;
}

struct Keyword
{
    std::string text;
    bool foldCase;
};

void deleteKeyword(void *keyword)
{
    delete static_cast<Keyword *>(keyword);
}

void likeFunction(sqlite3_context *context, int, sqlite3_value **argv)
{
    // In SQLite's order: blobs (where the library is built so), the pattern's length, NULL.
    static const bool blobsNeverMatch = sqlite3_compileoption_used("LIKE_DOESNT_MATCH_BLOBS") != 0;
    if (blobsNeverMatch && (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB)) {
        sqlite3_result_int(context, 0);
        return;
    }
    sqlite3 *db = sqlite3_context_db_handle(context);
    if (sqlite3_value_bytes(argv[0]) > sqlite3_limit(db, SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    const unsigned char *pattern = sqlite3_value_text(argv[0]);
    const unsigned char *text = sqlite3_value_text(argv[1]);
    if (!pattern || !text) {
        return; // NULL
    }
    // The pattern is the same for every row of a statement: look at it once.
    auto *keyword = static_cast<Keyword *>(sqlite3_get_auxdata(context, 0));
    if (!keyword) {
        const std::string_view plain = plainKeyword(pattern);
        keyword = new Keyword{std::string(plain), hasAsciiLetter(plain)};
        sqlite3_set_auxdata(context, 0, keyword, deleteKeyword);
        // SQLite may free it at once (a pattern that is not constant); take it back.
        keyword = static_cast<Keyword *>(sqlite3_get_auxdata(context, 0));
    }
    if (keyword && !keyword->text.empty()) {
        const std::size_t bytes = static_cast<std::size_t>(sqlite3_value_bytes(argv[1]));
        const void *nul = std::memchr(text, 0, bytes);
        const std::size_t length =
            nul ? static_cast<std::size_t>(static_cast<const unsigned char *>(nul) - text) : bytes;
        if (wellFormed(text, length)) {
            const std::string_view haystack(reinterpret_cast<const char *>(text), length);
            const bool found = keyword->foldCase
                                   ? containsIgnoringAsciiCase(haystack, keyword->text)
                                   : ::memmem(text, length, keyword->text.data(), keyword->text.size()) != nullptr;
            sqlite3_result_int(context, found ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(context, likeMatches(pattern, text) ? 1 : 0);
}

} // namespace

bool likeMatches(const unsigned char *pattern, const unsigned char *text)
{
    return patternCompare(pattern, text) == Match;
}

bool installFastLike(sqlite3 *db)
{
    return sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr,
                                      nullptr, nullptr) == SQLITE_OK;
}

} // namespace verdanth::data
