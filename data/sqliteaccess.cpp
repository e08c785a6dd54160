#include "sqliteaccess.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Character by character; takes any text, and is what the wide check below hands over to.
bool wellFormedNarrow(const unsigned char *s, std::size_t n)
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

} // namespace

// Well-formed UTF-8 (no overlong form, surrogate or code above U+10FFFF): where SQLite's reading
// and the bytes agree, so a byte search finds what SQLite's matching finds. Every search checks
// every text it looks at, so this runs over the whole collection per keystroke: sixteen bytes at
// a time where the text holds only lead bytes that need no range check on the byte after them
// (C2-DF, E1-EC, EE-EF, F1-F3), which is all of Chinese text; anything else goes to the narrow
// check from the last character boundary.
bool wellFormed(const unsigned char *s, std::size_t n)
{
    std::size_t i = 0;
#if defined(__SSE2__)
    // Bit k: byte k of this block must be a continuation byte of a character begun before it.
    std::uint32_t pending = 0;
    for (; i + 16 <= n; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s + i));
        const auto high = static_cast<std::uint32_t>(_mm_movemask_epi8(x));
        if (high == 0 && pending == 0) {
            continue;
        }
        // Compared as signed bytes: 0x80 is -128, 0xC0 is -64, 0xE0 is -32, 0xF0 is -16.
        const auto mask = [](__m128i bytes) { return static_cast<std::uint32_t>(_mm_movemask_epi8(bytes)); };
        const auto within = [&](char above, char below) {
            return mask(
                _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(above)), _mm_cmplt_epi8(x, _mm_set1_epi8(below))));
        };
        // 80-BF; C2-DF; E1-EF but ED; F1-F3.
        const std::uint32_t continuation = mask(_mm_cmplt_epi8(x, _mm_set1_epi8(-64)));
        const std::uint32_t lead2 = within(-63, -32);
        const std::uint32_t lead3 = within(-32, -16) & ~mask(_mm_cmpeq_epi8(x, _mm_set1_epi8(-19)));
        const std::uint32_t lead4 = within(-16, -12);
        const std::uint32_t expected =
            pending | lead2 << 1 | lead3 << 1 | lead3 << 2 | lead4 << 1 | lead4 << 2 | lead4 << 3;
        if ((high & ~(continuation | lead2 | lead3 | lead4)) != 0 || (expected & 0xFFFF) != continuation) {
            break;
        }
        pending = expected >> 16;
    }
    // Everything before i is whole characters, but for one begun in the last three bytes.
    if (pending != 0) {
        do {
            --i;
        } while ((s[i] & 0xC0) == 0x80);
    }
#endif
    return wellFormedNarrow(s + i, n - i);
}

BytesFound findBytes(std::string_view text, std::string_view keyword)
{
    const std::size_t k = keyword.size();
    if (k < 2) {
        const std::size_t at = text.find(keyword);
        return {at, true};
    }
    const char before = keyword[k - 2];
    const char last = keyword[k - 1];
    bool tailSeen = false;
    // Every place the keyword's last two bytes stand; the keyword is compared in full only there.
    const auto candidate = [&](std::size_t pair) {
        tailSeen = true;
        return pair >= k - 2 && std::memcmp(text.data() + pair - (k - 2), keyword.data(), k - 2) == 0;
    };
    std::size_t p = 0;
#if defined(__SSE2__)
    // Sixteen places at a time: the pair is rarer in Chinese text than any single byte (the lead
    // byte of most characters is one of six).
    const __m128i first = _mm_set1_epi8(before);
    const __m128i second = _mm_set1_epi8(last);
    for (; p + 1 + 16 <= text.size(); p += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + p));
        const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i *>(text.data() + p + 1));
        auto pairs = static_cast<unsigned>(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(here, first), _mm_cmpeq_epi8(next, second))));
        for (; pairs != 0; pairs &= pairs - 1) {
            const std::size_t pair = p + static_cast<std::size_t>(__builtin_ctz(pairs));
            if (candidate(pair)) {
                return {pair - (k - 2), true};
            }
        }
    }
#endif
    for (; p + 1 < text.size(); ++p) {
        if (text[p] == before && text[p + 1] == last && candidate(p)) {
            return {p - (k - 2), true};
        }
    }
    return {std::string_view::npos, tailSeen};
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
