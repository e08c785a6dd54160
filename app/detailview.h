#pragma once

#include "app/sizedtext.h"
#include "lookup/detail.h"

#include <QColor>

namespace verdanth::app {

// A soft amber, apart from the green selection so a selected hit still shows as selected.
QColor highlightColour();

// The detail box: a prescription's text one section per line (lookup/detail.h), with every
// stretch the keyword matched marked (lookup/marks.h). The marks are no part of the text, so
// copying still gives plain text, and they move with the user's edits. Like the text, they stay
// until the next prescription is shown: a new listing or search leaves the box alone. Its reader
// sizes the text (app/sizedtext.h).
class DetailView : public SizedTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetailView)

public:
    using SizedTextEdit::SizedTextEdit;

    // An empty keyword marks nothing.
    void showPrescription(const lookup::Prescription &prescription);
    // The prescription shown last, as it was read, whatever the user has typed into the box since.
    const lookup::Prescription &prescription() const { return m_prescription; }
    bool hasPrescription() const { return m_hasPrescription; }
    // Selects the whole text and puts it on the clipboard, as it stands with any edits. Returns
    // false, copying nothing, when the box is empty; blanks alone count as text.
    bool copyAll();

private:
    lookup::Prescription m_prescription;
    bool m_hasPrescription = false;
};

} // namespace verdanth::app
