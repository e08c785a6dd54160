#pragma once

#include <QStringView>

#include <vector>

namespace verdanth::lookup {

// A text as code points, each with the UTF-16 offset it starts at; `offsets` has one entry more,
// the text's length, so every code point ends at the next offset. A surrogate pair is one code
// point; a lone surrogate is one of its own, matched only by itself.
struct CodePoints
{
    std::vector<char32_t> points;
    std::vector<int> offsets;
};

CodePoints codePoints(QStringView text);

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

} // namespace verdanth::lookup
