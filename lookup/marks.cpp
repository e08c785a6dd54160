#include "lookup/marks.h"

#include "data/like.h"
#include "lookup/codepoints.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace verdanth::lookup {

namespace {

// With no ESCAPE clause in the search, every `_` is the wildcard: no literal `_` exists.
constexpr char32_t anyOne = U'_';

struct Piece
{
    std::vector<char32_t> tokens; // folded literals, and anyOne for each `_`
    bool hasLiteral = false;
};

std::vector<Piece> pieces(const QString &keyword)
{
    std::vector<Piece> result(1);
    for (const char32_t c : codePoints(keyword).points) {
        if (c == U'%') {
            if (!result.back().tokens.empty()) {
                result.emplace_back();
            }
            continue;
        }
        Piece &piece = result.back();
        piece.tokens.push_back(data::foldAscii(c));
        piece.hasLiteral = piece.hasLiteral || c != anyOne;
    }
    if (result.back().tokens.empty()) {
        result.pop_back();
    }
    return result;
}

std::optional<size_t> find(const Piece &piece, const std::vector<char32_t> &text, size_t from)
{
    const auto same = [](char32_t c, char32_t token) { return token == anyOne || data::foldAscii(c) == token; };
    const auto at = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), piece.tokens.begin(),
                                piece.tokens.end(), same);
    return at == text.end() ? std::nullopt : std::optional<size_t>(static_cast<size_t>(at - text.begin()));
}

} // namespace

QVector<Range> highlightRanges(const QString &stored, const QString &keyword)
{
    QVector<Range> ranges;
    const std::vector<Piece> parts = pieces(keyword);
    if (std::none_of(parts.begin(), parts.end(), [](const Piece &piece) { return piece.hasLiteral; })) {
        return ranges;
    }
    const CodePoints text = codePoints(stored);
    std::vector<size_t> starts(parts.size());
    size_t from = 0;
    for (;;) {
        // Each piece at its earliest place after the one before: if this fails, no later start
        // can succeed, since every piece would only land further on.
        size_t at = from;
        for (size_t p = 0; p < parts.size(); ++p) {
            const std::optional<size_t> found = find(parts[p], text.points, at);
            if (!found) {
                return ranges;
            }
            starts[p] = *found;
            at = *found + parts[p].tokens.size();
        }
        for (size_t p = 0; p < parts.size(); ++p) {
            if (parts[p].hasLiteral) {
                const int begin = text.offsets[starts[p]];
                const int end = text.offsets[starts[p] + parts[p].tokens.size()];
                ranges.push_back({begin, end - begin});
            }
        }
        from = at;
    }
}

QVector<Range> displayRanges(const DetailLayout &layout, const QVector<Range> &ranges)
{
    QVector<Range> result;
    int storedEnd = 0;
    for (const Range &range : ranges) {
        storedEnd = std::max(storedEnd, range.start + range.length);
    }
    // Each stored character lays out to at most one character of the box: where it went, or -1.
    std::vector<int> laidAt(static_cast<size_t>(storedEnd), -1);
    for (int d = 0; d < layout.from.size(); ++d) {
        const int from = layout.from[d];
        if (from != addedBreak && from < storedEnd) {
            laidAt[static_cast<size_t>(from)] = d;
        }
    }
    for (const Range &range : ranges) {
        Range run{-1, 0};
        for (int i = range.start; i < range.start + range.length; ++i) {
            const int at = laidAt[static_cast<size_t>(i)];
            if (at < 0) {
                continue;
            }
            // A gap between two laid-out characters is a break inserted before a 【.
            if (run.start >= 0 && at != run.start + run.length) {
                result.push_back(run);
                run = {-1, 0};
            }
            if (run.start < 0) {
                run.start = at;
            }
            run.length = at + 1 - run.start;
        }
        if (run.start >= 0) {
            result.push_back(run);
        }
    }
    return result;
}

} // namespace verdanth::lookup
