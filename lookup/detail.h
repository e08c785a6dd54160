#pragma once

class QPlainTextEdit;
class QString;

namespace verdanth::lookup {

// Shows a prescription's text in the detail box, one section per line.
void showDetail(QPlainTextEdit &box, const QString &content);

// Selects the box's whole text and puts it on the clipboard, as it stands with any edits.
// Returns false, copying nothing, when the box is empty; blanks alone count as text.
bool copyDetail(QPlainTextEdit &box);

} // namespace verdanth::lookup
