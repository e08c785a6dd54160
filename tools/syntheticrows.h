#pragma once

// A synthetic collection, for measuring the program at a known size: the table and text
// conventions of the real collection, made of plainly invented sample text. 8030 rows make one
// scale unit, with about 150 characters of 内容 per row.
//
// The recipe, per 8030 rows (counts scale with the row count):
//   * 编号 1..N without gaps, rows inserted out of 编号 order; every 标题 distinct, ≤ 18 characters;
//   * 8018 headed texts opening with the name (20 of them with a variant of it), then sections
//     in 【】: 【来源】 and 【组成】 8014, 【主治】 7988, 【用法】 7987, 【功用】 2990, 【异名】 806,
//     【加减】 686, 【方论】 452, 【禁忌】 434, 【实验研究】 37; a few misspelt headings and four
//     rows with an unmatched bracket;
//   * 1018 rows end with 【支持】, whose text is "#", a site name, a blank and an address; "#"
//     occurs nowhere else;
//   * the last eleven rows are free texts without headings, the last eight of them with CR LF
//     line breaks, empty lines and U+3000 indents;
//   * one row in every 8030 (编号 2665 in the first) has no text;
//   * each of the twenty categories of the category box is found.

#include <cstdint>
#include <string>
#include <vector>

namespace verdanth::tools {

constexpr long long unitRows = 8030;

struct Row
{
    long long id;
    std::string title;
    std::string content;
    bool null = false;
};

// The rows of a collection of `rows` rows, in the order the file stores them: out of 编号 order,
// as the real collection's are. The same arguments always give the same rows.
std::vector<Row> syntheticRows(long long rows, std::uint64_t seed);

} // namespace verdanth::tools
