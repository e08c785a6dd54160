#pragma once

#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

// What the name suggestions read characters with, taken from Debian's Unihan files
// (unicode-data) and the hand-kept corrections, and written out as C++ source that the program
// compiles (lookup/pinyin.h reads it).
namespace verdanth::unihan {

struct Failure : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

struct Table
{
    // Every Mandarin reading Unihan knows for a character, from kMandarin, kHanyuPinyin, kXHC1983
    // and kTGHZ2013 together (kMandarin alone gives one reading, often not the one a TCM name is
    // read with), without tones, ü written v.
    std::map<char32_t, std::set<std::string>> readings;
    // The traditional → simplified pairs of kSimplifiedVariant.
    std::set<std::pair<char32_t, char32_t>> simplified;
    // The variant forms of TCM names: as typed, and as the collection writes them.
    std::vector<std::pair<std::u32string, std::u32string>> variants;
};

// Reads the three files; a file ending in .bz2 is decompressed first. Raises Failure naming the
// file and line of what it cannot read; a correction without its reason is refused.
Table readTable(const std::string &readingsFile, const std::string &variantsFile, const std::string &corrections);

// The table as the C++ source of lookup/pinyin.h's data.
std::string source(const Table &table);

} // namespace verdanth::unihan
