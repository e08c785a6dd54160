#include "data/like.h"

#include "data/error.h"

#include <QByteArrayView>
#include <QString>
#include <QtAlgorithms>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace verdanth::data {

namespace {

// A pattern's characters as decoded, and its two wildcards beyond every value a character
// decodes to, so that an escaped % or _ is a character like any other.
using Unit = std::uint64_t;
constexpr Unit anyRun = Unit(1) << 32;
constexpr Unit anyOne = anyRun + 1;
constexpr Unit noEscape = anyRun;

bool isContinuation(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// One code point as the engine reads it (sqlite3Utf8Read): a lead byte takes every
// continuation byte after it; overlong forms, surrogates and U+FFFE/U+FFFF read as U+FFFD; a
// stray continuation byte reads as its own value. Stops at the end instead of at a NUL.
char32_t readCodePoint(std::string_view text, size_t &at)
{
    uint32_t c = static_cast<unsigned char>(text[at++]);
    if (c < 0xc0) {
        return c;
    }
    // The lead byte's bits after its leading ones and the zero that ends them (none for FE, FF).
    c &= 0xffu >> (qCountLeadingZeroBits(static_cast<quint8>(~c)) + 1);
    while (at < text.size() && isContinuation(text[at])) {
        c = (c << 6) + (static_cast<unsigned char>(text[at++]) & 0x3f);
    }
    if (c < 0x80 || (c & 0xfffff800) == 0xd800 || (c & 0xfffffffe) == 0xfffe) {
        c = 0xfffd;
    }
    return c;
}

bool sameFolded(char a, char b)
{
    return foldAscii(static_cast<unsigned char>(a)) == foldAscii(static_cast<unsigned char>(b));
}

// A pattern decoded once: letters folded, runs of % made one (they match the same).
class Pattern
{
public:
    Pattern(std::string_view pattern, Unit escape)
    {
        for (size_t at = 0; at < pattern.size();) {
            Unit c = readCodePoint(pattern, at);
            if (c == escape) {
                // The engine matches nothing with a pattern that ends in its escape character.
                m_never = at == pattern.size();
                c = m_never ? c : readCodePoint(pattern, at);
            } else if (c == U'%') {
                c = anyRun;
            } else if (c == U'_') {
                c = anyOne;
            }
            c = c < anyRun ? foldAscii(static_cast<char32_t>(c)) : c;
            if (c == anyRun && !m_units.empty() && m_units.back() == anyRun) {
                continue;
            }
            m_units.push_back(c);
        }
        // Every search the program runs is "%keyword%". Where text and keyword are both valid
        // UTF-8, the engine reads every character from its own bytes, so a byte search finds what
        // matching character by character finds. U+FFFD is the exception: the engine reads
        // U+FFFE and U+FFFF (and ill-formed bytes) as it too, so a keyword holding it takes the
        // general path, as does ill-formed text; so does a byte run that decodes past U+10FFFF.
        if (m_units.size() >= 3 && m_units.front() == anyRun && m_units.back() == anyRun &&
            std::all_of(m_units.begin() + 1, m_units.end() - 1, [](Unit c) { return c <= 0x10ffff && c != 0xfffd; })) {
            // Character by character: from a whole string, Qt would take a U+FEFF at its start for a
            // byte order mark and drop it.
            QString keyword;
            for (auto c = m_units.begin() + 1; c != m_units.end() - 1; ++c) {
                keyword.append(QChar::fromUcs4(static_cast<char32_t>(*c)));
            }
            m_keyword = keyword.toStdString();
            m_keywordFoldsCase =
                std::any_of(keyword.begin(), keyword.end(), [](QChar c) { return c >= u'a' && c <= u'z'; });
            if (m_units[m_units.size() - 2] >= 0x1000) {
                m_keywordTail = m_keyword->substr(m_keyword->size() - 2);
            }
        }
    }

    bool matches(std::string_view text) const
    {
        if (m_never) {
            return false;
        }
        if (m_keyword) {
            const size_t at = find(text);
            if (at != std::string_view::npos) {
                // The engine begins a character at every byte that is not a continuation byte, the
                // keyword's first byte among them: if its last byte ends a character too, the
                // engine reads the keyword there, however the rest of the text is formed.
                const size_t end = at + m_keyword->size();
                if (end == text.size() || !isContinuation(text[end])) {
                    return true;
                }
            } else if (!m_keywordTail.empty() && text.find(m_keywordTail) == std::string_view::npos) {
                // Whatever bytes the engine reads as a character from U+1000 up end in the two
                // that carry its low twelve bits. Without those of the keyword's last character,
                // no reading of the text holds the keyword.
                return false;
            }
            // Here valid text cannot hold the keyword: found, it would end where a character ends.
            if (QByteArrayView(text).isValidUtf8()) {
                return false;
            }
        }
        return matchesByCharacter(text);
    }

private:
    // Where the keyword's bytes first stand in `text`, ASCII letters matched regardless of case.
    size_t find(std::string_view text) const
    {
        if (!m_keywordFoldsCase) {
            return text.find(*m_keyword);
        }
        const auto at = std::search(text.begin(), text.end(), m_keyword->begin(), m_keyword->end(), sameFolded);
        return at == text.end() ? std::string_view::npos : static_cast<size_t>(at - text.begin());
    }

    bool matchesByCharacter(std::string_view text) const
    {
        // Greedy, going back only to the last %: every earlier % is covered by it. Time is
        // bounded by the product of the lengths, with no recursion however many % there are.
        // Text positions are byte offsets; a character is decoded where it is compared.
        const size_t none = m_units.size();
        size_t p = 0, t = 0, star = none, mark = 0;
        while (t < text.size()) {
            if (p < m_units.size() && m_units[p] == anyRun) {
                if (p + 1 == m_units.size()) {
                    return true; // a final % takes the rest
                }
                star = p++;
                mark = t;
                continue;
            }
            size_t next = t;
            const char32_t c = foldAscii(readCodePoint(text, next));
            if (p < m_units.size() && (m_units[p] == anyOne || m_units[p] == c)) {
                ++p;
                t = next;
            } else if (star != none) {
                p = star + 1;
                readCodePoint(text, mark);
                t = mark;
            } else {
                return false;
            }
        }
        while (p < m_units.size() && m_units[p] == anyRun) {
            ++p;
        }
        return p == m_units.size();
    }

    std::vector<Unit> m_units;
    bool m_never = false;
    std::optional<std::string> m_keyword;
    bool m_keywordFoldsCase = false;
    // The keyword's last two bytes, where its last character is U+1000 or above.
    std::string m_keywordTail;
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

// like(pattern, text[, escape]). The pattern is a bound value, the same for every row of a
// statement, so its decoded form is kept with the statement (auxiliary data) instead of decoded
// per row.
void likeFunction(sqlite3_context *context, int count, sqlite3_value **arguments)
{
    for (int i = 0; i < count; ++i) {
        if (sqlite3_value_type(arguments[i]) == SQLITE_NULL) {
            return; // NULL, as the engine's LIKE gives
        }
    }
    // Debian's engine is built so that LIKE never matches a blob; a collection may hold one.
    if (sqlite3_value_type(arguments[0]) == SQLITE_BLOB || sqlite3_value_type(arguments[1]) == SQLITE_BLOB) {
        sqlite3_result_int(context, 0);
        return;
    }
    try {
        const auto *pattern = static_cast<const Pattern *>(sqlite3_get_auxdata(context, 0));
        std::string_view patternText;
        std::string_view text;
        std::string_view escapeText;
        if ((!pattern && !readText(arguments[0], patternText)) || !readText(arguments[1], text) ||
            (count == 3 && !readText(arguments[2], escapeText))) {
            sqlite3_result_error_nomem(context);
            return;
        }
        Unit escape = noEscape;
        if (count == 3) {
            size_t at = 0;
            escape = escapeText.empty() ? noEscape : readCodePoint(escapeText, at);
            if (escapeText.empty() || at != escapeText.size()) {
                sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
                return;
            }
        }
        std::unique_ptr<Pattern> compiled;
        if (!pattern) {
            compiled = std::make_unique<Pattern>(patternText, escape);
            pattern = compiled.get();
        }
        sqlite3_result_int(context, pattern->matches(text) ? 1 : 0);
        if (compiled) {
            // May free it at once; it is not used after this.
            sqlite3_set_auxdata(context, 0, compiled.release(), [](void *p) { delete static_cast<Pattern *>(p); });
        }
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(context);
    } catch (const std::exception &failure) {
        // Nothing may leave a function the engine calls.
        sqlite3_result_error(context, failure.what(), -1);
    }
}

} // namespace

bool likeMatches(std::string_view pattern, std::string_view text)
{
    return Pattern(pattern, noEscape).matches(text);
}

bool likeMatches(std::string_view pattern, std::string_view text, char32_t escape)
{
    return Pattern(pattern, escape).matches(text);
}

void installLike(sqlite3 *connection)
{
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    for (const int count : {2, 3}) {
        if (sqlite3_create_function_v2(connection, "like", count, flags, nullptr, likeFunction, nullptr, nullptr,
                                       nullptr) != SQLITE_OK) {
            throw Error(QStringLiteral("无法设置搜索函数：%1").arg(QString::fromUtf8(sqlite3_errmsg(connection))));
        }
    }
}

char32_t foldAscii(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

} // namespace verdanth::data
