#include "lookup/highlight.h"

#include "lookup/texts.h"

#include <QPlainTextEdit>
#include <QTextCursor>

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

// LIKE folds case for ASCII only: 'A' matches 'a', but 'Ä' does not match 'ä'.
char32_t folded(char32_t c)
{
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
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
        piece.tokens.push_back(folded(c));
        piece.hasLiteral = piece.hasLiteral || c != anyOne;
    }
    if (result.back().tokens.empty()) {
        result.pop_back();
    }
    return result;
}

bool matchesAt(const Piece &piece, const std::vector<char32_t> &text, size_t at)
{
    for (size_t k = 0; k < piece.tokens.size(); ++k) {
        if (piece.tokens[k] != anyOne && folded(text[at + k]) != piece.tokens[k]) {
            return false;
        }
    }
    return true;
}

std::optional<size_t> find(const Piece &piece, const std::vector<char32_t> &text, size_t from)
{
    const size_t length = piece.tokens.size();
    for (size_t at = from; at + length <= text.size(); ++at) {
        if (matchesAt(piece, text, at)) {
            return at;
        }
    }
    return std::nullopt;
}

// One character of the laid-out text and the stored character it came from, or -1 for the
// line break laid out before a 【.
struct Laid
{
    QChar c;
    int from;
};

constexpr int inserted = -1;

// Follows detailText and then forTextBox character by character, keeping where each character
// came from. The tests hold this to the text those two functions make.
std::vector<Laid> layOut(const QString &stored)
{
    std::vector<Laid> detail;
    detail.reserve(static_cast<size_t>(stored.size()) + 16);
    for (int i = 0; i < stored.size(); ++i) {
        const QChar c = stored.at(i);
        if (c == QChar(0x3010)) { // 【
            detail.push_back({QLatin1Char('\r'), inserted});
            detail.push_back({QLatin1Char('\n'), inserted});
        } else if (c == QLatin1Char('#')) {
            continue;
        }
        detail.push_back({c, i});
    }
    std::vector<Laid> box;
    box.reserve(detail.size());
    for (size_t j = 0; j < detail.size(); ++j) {
        if (detail[j].c == QLatin1Char('\r')) {
            // A CR LF is one break, which belongs to its LF; a lone CR becomes a break itself.
            // Once the "#"s are gone a stored CR and LF may meet, as forTextBox sees them too.
            if (j + 1 < detail.size() && detail[j + 1].c == QLatin1Char('\n')) {
                ++j;
            }
            box.push_back({QLatin1Char('\n'), detail[j].from});
        } else {
            box.push_back(detail[j]);
        }
    }
    return box;
}

} // namespace

QVector<Range> highlightRanges(const QString &stored, const QString &keyword)
{
    QVector<Range> ranges;
    const std::vector<Piece> parts = pieces(keyword);
    bool anyLiteral = false;
    for (const Piece &piece : parts) {
        anyLiteral = anyLiteral || piece.hasLiteral;
    }
    if (!anyLiteral) {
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

QVector<Range> displayRanges(const QString &stored, const QVector<Range> &ranges)
{
    QVector<Range> result;
    if (ranges.isEmpty()) {
        return result;
    }
    // Each stored character lays out to at most one character of the box: where it went, or -1.
    std::vector<int> laidAt(static_cast<size_t>(stored.size()), -1);
    const std::vector<Laid> box = layOut(stored);
    for (size_t d = 0; d < box.size(); ++d) {
        if (box[d].from != inserted) {
            laidAt[static_cast<size_t>(box[d].from)] = static_cast<int>(d);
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

QVector<Range> detailHighlights(const QString &stored, const QString &keyword)
{
    return displayRanges(stored, highlightRanges(stored, keyword));
}

QColor highlightColour()
{
    return QColor(0xF5, 0xDF, 0x9A);
}

void highlightDetail(QPlainTextEdit &box, const QString &stored, const QString &keyword)
{
    QList<QTextEdit::ExtraSelection> marks;
    const QVector<Range> ranges = detailHighlights(stored, keyword);
    // Positions only hold in the text showDetail put there; in any other text mark nothing.
    if (!ranges.isEmpty() && box.document()->characterCount() - 1 == forTextBox(detailText(stored)).size()) {
        QTextCharFormat format;
        format.setBackground(highlightColour());
        for (const Range &range : ranges) {
            QTextCursor cursor(box.document());
            cursor.setPosition(range.start);
            cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
            marks.push_back({cursor, format});
        }
    }
    box.setExtraSelections(marks);
}

} // namespace verdanth::lookup
