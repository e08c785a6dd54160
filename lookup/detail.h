#pragma once

class QPlainTextEdit;
class QString;

namespace verdanth::lookup {

// Shows a prescription's text in the detail box, one section per line (layOutDetail), and marks
// every stretch the keyword matched (highlight.h); an empty keyword marks nothing. The marks are
// no part of the text, so copying still gives plain text, and they move with the user's edits.
// Like the text, they stay until the next call: a new listing or search leaves the box alone.
void showDetail(QPlainTextEdit &box, const QString &content, const QString &keyword);

// Selects the box's whole text and puts it on the clipboard, as it stands with any edits.
// Returns false, copying nothing, when the box is empty; blanks alone count as text.
bool copyDetail(QPlainTextEdit &box);

} // namespace verdanth::lookup
