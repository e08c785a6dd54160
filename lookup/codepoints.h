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

} // namespace verdanth::lookup
