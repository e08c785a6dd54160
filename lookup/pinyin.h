#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// What the name suggestions read characters with: Unihan's Mandarin readings and simplified forms,
// and the hand-kept variant forms of TCM names, written out as arrays at build time (tools/unihan)
// and compiled in. Read-only data: nothing is built at run time, and only what is looked at is
// ever loaded.
namespace verdanth::lookup {

// The toneless Mandarin readings of `c`, ü written v, separated by spaces; empty for none.
std::string_view readingsOf(char32_t c);
// The simplified forms of `c`, without `c` itself; empty for a character that is not traditional.
std::u32string_view simplifiedOf(char32_t c);

// A variant form of a TCM name as typed, and the form the collection writes, of the same length.
struct Variant
{
    std::u32string_view typed;
    std::u32string_view written;
};

// The arrays as the tool writes them: `characters` ascending, the readings of characters[i]
// from readingStarts[i] to readingStarts[i + 1] in readingText; the simplified forms ascending by
// traditional form.
namespace pinyin {
extern const std::size_t characterCount;
extern const char32_t characters[];
extern const std::uint32_t readingStarts[];
extern const char readingText[];
extern const std::size_t formCount;
extern const char32_t traditionalForms[];
extern const char32_t simplifiedForms[];
extern const std::size_t variantCount;
extern const Variant variants[];
} // namespace pinyin

} // namespace verdanth::lookup
