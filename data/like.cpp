#include "like.h"

#include "error.h"
#include "sqliteaccess.h"

#include <memory>
#include <new>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace verdanth::data {

namespace {

constexpr char32_t anyRun = U'%';
constexpr char32_t anyOne = U'_';

// One code point as the engine reads it (sqlite3Utf8Read): a lead byte takes every
// continuation byte after it; overlong forms, surrogates and U+FFFE/U+FFFF read as U+FFFD; a
// stray continuation byte reads as its own value. Stops at the end instead of at a NUL.
char32_t readCodePoint(std::string_view text, size_t &at)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    uint32_t c = byte(at++);
    if (c < 0xc0) {
        return c;
    }
    if (c < 0xe0) {
        c &= 0x1f;
    } else if (c < 0xf0) {
        c &= 0x0f;
    } else if (c < 0xf8) {
        c &= 0x07;
    } else if (c < 0xfc) {
        c &= 0x03;
    } else if (c < 0xfe) {
        c &= 0x01;
    } else {
        c = 0;
    }
    while (at < text.size() && (byte(at) & 0xc0) == 0x80) {
        c = (c << 6) + (byte(at++) & 0x3f);
    }
    if (c < 0x80 || (c & 0xfffff800) == 0xd800 || (c & 0xfffffffe) == 0xfffe) {
        c = 0xfffd;
    }
    return c;
}

char32_t foldAscii(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

// A pattern decoded once: letters folded, runs of % made one (they match the same), and the
// number of characters a text needs at least, so most texts are turned down at a glance.
struct Pattern
{
    std::vector<char32_t> units;
    size_t required = 0;
    // Every search the program runs is "%keyword%"; for a keyword with no wildcard inside, a
    // byte search gives the same answer as matching character by character, several times
    // faster, wherever the text's bytes and the engine's reading of them agree. U+FFFD and the
    // two codes read as it match more than their bytes, so a keyword holding them takes the
    // general path.
    std::string plain;
    bool plainFoldsCase = false;
    // The keyword's last character is U+1000 or above.
    bool plainEndsHigh = false;

    explicit Pattern(std::string_view pattern)
    {
        if (pattern.size() >= 3 && pattern.front() == '%' && pattern.back() == '%') {
            const std::string_view keyword = pattern.substr(1, pattern.size() - 2);
            if (keyword.find_first_of("%_") == std::string_view::npos &&
                wellFormed(reinterpret_cast<const unsigned char *>(keyword.data()), keyword.size()) &&
                keyword.find("\xEF\xBF\xBD") == std::string_view::npos &&
                keyword.find("\xEF\xBF\xBE") == std::string_view::npos &&
                keyword.find("\xEF\xBF\xBF") == std::string_view::npos) {
                plain = std::string(keyword);
                plainFoldsCase = hasAsciiLetter(keyword);
                char32_t lastCharacter = 0;
                for (size_t at = 0; at < keyword.size();) {
                    lastCharacter = readCodePoint(keyword, at);
                }
                plainEndsHigh = lastCharacter >= 0x1000;
            }
        }
        for (size_t at = 0; at < pattern.size();) {
            const char32_t c = foldAscii(readCodePoint(pattern, at));
            if (c == anyRun && !units.empty() && units.back() == anyRun) {
                continue;
            }
            units.push_back(c);
            required += c == anyRun ? 0 : 1;
        }
    }

    bool matches(std::string_view text) const
    {
        if (!plain.empty()) {
            const auto wellFormedText = [&] {
                return wellFormed(reinterpret_cast<const unsigned char *>(text.data()), text.size());
            };
            if (plainFoldsCase) {
                if (wellFormedText()) {
                    return containsIgnoringAsciiCase(text, plain);
                }
            } else {
                // The keyword's bytes ending where a character ends are a match however the rest of
                // the text is formed, as the engine reads a character up to the next byte that is
                // not a continuation byte; their absence from well-formed text is no match. Nor can
                // ill-formed text match without the keyword's last two bytes when it ends in a
                // character from U+1000 up: whatever bytes the engine reads as that character end
                // in the two continuation bytes that carry its low twelve bits.
                const auto [at, tailSeen] = findBytes(text, plain);
                if (at == std::string_view::npos) {
                    if ((!tailSeen && plainEndsHigh) || wellFormedText()) {
                        return false;
                    }
                } else if (const size_t end = at + plain.size();
                           end == text.size() || (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80 ||
                           static_cast<unsigned char>(plain.back()) < 0x80) {
                    return true;
                }
            }
        }
        // A character takes at least one byte.
        if (text.size() < required) {
            return false;
        }
        // The text is decoded only as far as the match needs to look.
        thread_local std::vector<char32_t> decoded;
        decoded.clear();
        size_t at = 0;
        const auto has = [&](size_t t) {
            while (decoded.size() <= t && at < text.size()) {
                decoded.push_back(foldAscii(readCodePoint(text, at)));
            }
            return t < decoded.size();
        };
        // Greedy, going back only to the last %: every earlier % is covered by it. Time is
        // bounded by the product of the lengths, with no recursion however many % there are.
        const size_t none = units.size();
        size_t p = 0, t = 0, star = none, mark = 0;
        while (has(t)) {
            if (p < units.size() && units[p] == anyRun) {
                if (p + 1 == units.size()) {
                    return true; // a final % takes the rest
                }
                star = p++;
                mark = t;
            } else if (p < units.size() && (units[p] == anyOne || units[p] == decoded[t])) {
                ++p;
                ++t;
            } else if (star != none) {
                p = star + 1;
                t = ++mark;
            } else {
                return false;
            }
        }
        while (p < units.size() && units[p] == anyRun) {
            ++p;
        }
        return p == units.size();
    }
};

// A value that is not NULL reads as text; no text means the engine ran out of memory.
bool readText(sqlite3_value *value, std::string_view &text)
{
    const auto *bytes = reinterpret_cast<const char *>(sqlite3_value_text(value));
    if (!bytes) {
        return false;
    }
    text = std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(value)));
    return true;
}

// like(pattern, text). The pattern is a bound value, the same for every row of a statement, so
// its decoded form is kept with the statement (auxiliary data) instead of decoded per row.
void likeFunction(sqlite3_context *context, int, sqlite3_value **arguments)
{
    if (sqlite3_value_type(arguments[0]) == SQLITE_NULL || sqlite3_value_type(arguments[1]) == SQLITE_NULL) {
        return; // NULL, as the engine's LIKE gives
    }
    // Debian's engine is built so that LIKE never matches a blob; a collection may hold one.
    if (sqlite3_value_type(arguments[0]) == SQLITE_BLOB || sqlite3_value_type(arguments[1]) == SQLITE_BLOB) {
        sqlite3_result_int(context, 0);
        return;
    }
    try {
        std::unique_ptr<Pattern> compiled;
        const auto *pattern = static_cast<const Pattern *>(sqlite3_get_auxdata(context, 0));
        std::string_view text;
        if (!pattern) {
            if (!readText(arguments[0], text)) {
                sqlite3_result_error_nomem(context);
                return;
            }
            compiled = std::make_unique<Pattern>(text);
            pattern = compiled.get();
        }
        if (!readText(arguments[1], text)) {
            sqlite3_result_error_nomem(context);
            return;
        }
        sqlite3_result_int(context, pattern->matches(text) ? 1 : 0);
        if (compiled) {
            // May free it at once; it is not used after this.
            sqlite3_set_auxdata(context, 0, compiled.release(), [](void *p) { delete static_cast<Pattern *>(p); });
        }
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    }
}

} // namespace

bool likeMatches(std::string_view pattern, std::string_view text)
{
    return Pattern(pattern).matches(text);
}

void installLike(sqlite3 *connection)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (sqlite3_create_function_v2(connection, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr) !=
        SQLITE_OK) {
        throw Error(QStringLiteral("无法设置搜索函数：%1").arg(QString::fromUtf8(sqlite3_errmsg(connection))));
    }
}

} // namespace verdanth::data
