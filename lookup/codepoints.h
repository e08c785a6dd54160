#pragma once

#include <QStringView>

#include <vector>

// The program's one reading of UTF-16 text as code points: a surrogate pair is one code point, and
// a lone surrogate one of its own, matched only by itself.
namespace verdanth::lookup {

// Calls `use` with each code point of `text` and the UTF-16 offset it starts at.
template <typename Use> void forEachCodePoint(QStringView text, Use &&use)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            use(QChar::surrogateToUcs4(c, text.at(i + 1)), i);
            ++i;
        } else {
            use(char32_t(c.unicode()), i);
        }
    }
}

// A text's code points, each with the UTF-16 offset it starts at; `offsets` has one entry more,
// the text's length, so every code point ends at the next offset.
struct CodePoints
{
    std::vector<char32_t> points;
    std::vector<int> offsets;
};

inline CodePoints codePoints(QStringView text)
{
    CodePoints result;
    forEachCodePoint(text, [&result](char32_t c, qsizetype at) {
        result.points.push_back(c);
        result.offsets.push_back(static_cast<int>(at));
    });
    result.offsets.push_back(static_cast<int>(text.size()));
    return result;
}

} // namespace verdanth::lookup
