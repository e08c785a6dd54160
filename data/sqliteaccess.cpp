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

std::uint32_t asciiLower(std::uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

} // namespace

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

} // namespace verdanth::data
