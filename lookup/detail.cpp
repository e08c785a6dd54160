#include "lookup/detail.h"

#include "lookup/highlight.h"
#include "lookup/texts.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace verdanth::lookup {

void showDetail(QPlainTextEdit &box, const QString &content, const QString &keyword)
{
    const DetailLayout layout = layOutDetail(content);
    box.setPlainText(layout.text);
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(highlightColour());
    for (const Range &range : detailHighlights(content, layout, keyword)) {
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
