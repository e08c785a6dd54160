/*
 * Shows one record's laid-out text, marks its keyword over that text without altering it, and
 * copies the whole on request.
 */
#include "app/detailview.h"

#include "lookup/detail.h"
#include "lookup/marks.h"

#include <QTextCursor>

namespace verdanth::app {

QColor highlightColour()
{
    return QColor(0xF5, 0xDF, 0x9A);
}

void DetailView::showPrescription(const lookup::Prescription &prescription)
{
    m_prescription = prescription;
    m_hasPrescription = true;
    const QString &content = prescription.content;
    const lookup::DetailLayout layout = lookup::layOutDetail(content);
    setPlainText(layout.text);
    QList<QTextEdit::ExtraSelection> marks;
    QTextCharFormat format;
    format.setBackground(highlightColour());
    // Found in the raw content, the ranges are mapped through the layout because cursor positions
    // count in the displayed text.
    for (const lookup::Range &range :
         lookup::displayRanges(layout, lookup::highlightRanges(content, prescription.keyword))) {
        QTextCursor cursor(document());
        cursor.setPosition(range.start);
        cursor.setPosition(range.start + range.length, QTextCursor::KeepAnchor);
        marks.push_back({cursor, format});
    }
    // Replaces the previous record's marks, so an empty list clears them.
    setExtraSelections(marks);
}

bool DetailView::copyAll()
{
    if (document()->isEmpty()) {
        return false;
    }
    // copy() takes only the selection, which stays in place afterwards.
    selectAll();
    copy();
    return true;
}

} // namespace verdanth::app
