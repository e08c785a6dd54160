/*
 * Looks characters up by binary search in the sorted arrays and returns views into them, so
 * nothing is copied.
 */
#include "lookup/pinyin.h"

#include <algorithm>

namespace verdanth::lookup {

std::string_view readingsOf(char32_t c)
{
    const char32_t *end = pinyin::characters + pinyin::characterCount;
    const char32_t *at = std::lower_bound(pinyin::characters, end, c);
    if (at == end || *at != c) {
        return {};
    }
    // The offsets hold one more entry than there are characters, since start[1] is read for the
    // last character too.
    const std::uint32_t *start = pinyin::readingStarts + (at - pinyin::characters);
    return {pinyin::readingText + start[0], start[1] - start[0]};
}

std::u32string_view simplifiedOf(char32_t c)
{
    // Several simplified forms of one character stand side by side; with none, first equals last
    // and the view is empty.
    const auto [first, last] =
        std::equal_range(pinyin::traditionalForms, pinyin::traditionalForms + pinyin::formCount, c);
    return {pinyin::simplifiedForms + (first - pinyin::traditionalForms), static_cast<std::size_t>(last - first)};
}

} // namespace verdanth::lookup
