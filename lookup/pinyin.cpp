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
    const std::size_t i = static_cast<std::size_t>(at - pinyin::characters);
    return {pinyin::readingText + pinyin::readingStarts[i], pinyin::readingStarts[i + 1] - pinyin::readingStarts[i]};
}

std::u32string_view simplifiedOf(char32_t c)
{
    const auto [first, last] =
        std::equal_range(pinyin::traditionalForms, pinyin::traditionalForms + pinyin::formCount, c);
    return {pinyin::simplifiedForms + (first - pinyin::traditionalForms), static_cast<std::size_t>(last - first)};
}

Variants variants()
{
    return {pinyin::variantList, pinyin::variantList + pinyin::variantCount};
}

} // namespace verdanth::lookup
