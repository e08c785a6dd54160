/*
 * Splits UTF-16 text into code points, each with its starting offset, closed by the text's length.
 */
#include "lookup/codepoints.h"

namespace verdanth::lookup {

CodePoints codePoints(QStringView text)
{
    CodePoints result;
    // Unit count is an upper bound: surrogate pairs give fewer points.
    result.points.reserve(static_cast<size_t>(text.size()));
    result.offsets.reserve(static_cast<size_t>(text.size()) + 1);
    forEachCodePoint(text, [&result](char32_t c, qsizetype at) {
        result.points.push_back(c);
        result.offsets.push_back(static_cast<int>(at));
    });
    result.offsets.push_back(static_cast<int>(text.size()));
    return result;
}

} // namespace verdanth::lookup
