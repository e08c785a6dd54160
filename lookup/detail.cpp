#include "lookup/detail.h"

#include "lookup/texts.h"

#include <QPlainTextEdit>

namespace verdanth::lookup {

void showDetail(QPlainTextEdit &box, const QString &content)
{
    box.setPlainText(forTextBox(detailText(content)));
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
