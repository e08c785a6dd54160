#include "lookup/detail.h"

#include "lookup/highlight.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace verdanth::lookup {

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
