#include "lookup/highlight.h"

#include "data/like.h"

#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>
#include <optional>
#include <vector>

namespace verdanth::lookup {

namespace {

// A text as code points, each with the UTF-16 offset it starts at; offsets has one entry more,
// the text's length, so every code point's end is the next offset.
struct CodePoints
{
    std::vector<char32_t> points;
    std::vector<int> offsets;
};

CodePoints codePoints(const QString &text)
{
    CodePoints result;
    result.points.reserve(static_cast<size_t>(text.size()));
    result.offsets.reserve(static_cast<size_t>(text.size()) + 1);
    for (int i = 0; i < text.size();) {
        result.offsets.push_back(i);
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            result.points.push_back(QChar::surrogateToUcs4(c, text.at(i + 1)));
            i += 2;
        } else {
            // A lone surrogate is one character of its own, matched only by itself or `_`.
            result.points.push_back(c.unicode());
            i += 1;
        }
    }
    result.offsets.push_back(static_cast<int>(text.size()));
    return result;
}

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

QColor highlightColour()
{
    return QColor(0xF5, 0xDF, 0x9A);
}

DetailLayout layOutDetail(const QString &stored)
{
    DetailLayout layout;
    layout.text.reserve(stored.size() + 16);
    layout.from.reserve(stored.size() + 16);
    const auto put = [&layout](QChar c, int from) {
        layout.text.append(c);
        layout.from.append(from);
    };
    // A CR waits for the next character that stays: an LF makes one break with it.
    int pendingCr = -1;
    for (int i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == QLatin1Char('#')) {
            continue;
        }
        if (pendingCr >= 0) {
            const bool joined = c == QLatin1Char('\n');
            put(QLatin1Char('\n'), joined ? i : pendingCr);
            pendingCr = -1;
            if (joined) {
                continue;
            }
        }
        if (c == QLatin1Char('\r')) {
            pendingCr = i;
            continue;
        }
        if (c == QChar(0x3010)) { // 【
            put(QLatin1Char('\n'), addedBreak);
        }
        put(c, i);
    }
    if (pendingCr >= 0) {
        put(QLatin1Char('\n'), pendingCr);
    }
    return layout;
}

void showDetail(QPlainTextEdit &box, const QString &content, const QString &keyword)
{
    const DetailLayout layout = layOutDetail(content);
    box.setPlainText(layout.text);
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(highlightColour());
    for (const Range &range : displayRanges(layout, highlightRanges(content, keyword))) {
        QTextCursor cursor(box.document());
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        marks.push_back({cursor, format});
    }
    box.setExtraSelections(marks);
}

bool copyDetail(QPlainTextEdit &box)
{
    if (box.document()->isEmpty()) {
        return false;
    }
    box.selectAll();
    box.copy();
    return true;
}

} // namespace verdanth::lookup
