#pragma once

#include <QString>
#include <QVector>

class QPlainTextEdit;

namespace verdanth::lookup {

// A prescription's text as the detail box shows it, one section per line: a line break before
// every 【, every # removed, nothing else changed. A text box keeps a CR as a character of its
// own and wants one line feed per break, so a stored CR LF (also a CR and an LF that meet once
// the #s are gone) and a lone CR are one line feed each.
struct DetailLayout
{
    QString text;
    // For each UTF-16 unit of `text`, the one of the stored text it came from: for a CR LF's
    // line feed the LF, for the line break laid out before a 【 `addedBreak`. Ascending.
    QVector<int> from;
};
constexpr int addedBreak = -1;
// The one place the layout is made: the detail box's text and its marks both come from here.
DetailLayout layOutDetail(const QString &stored);

// Shows a prescription's text in the detail box, one section per line (layOutDetail), and marks
// every stretch the keyword matched (highlight.h); an empty keyword marks nothing. The marks are
// no part of the text, so copying still gives plain text, and they move with the user's edits.
// Like the text, they stay until the next call: a new listing or search leaves the box alone.
void showDetail(QPlainTextEdit &box, const QString &content, const QString &keyword);

// Selects the box's whole text and puts it on the clipboard, as it stands with any edits.
// Returns false, copying nothing, when the box is empty; blanks alone count as text.
bool copyDetail(QPlainTextEdit &box);

} // namespace verdanth::lookup
