#include "app/statusline.h"

#include "app/notice.h"

namespace verdanth::app {

StatusLine::StatusLine(QWidget *parent) : QLabel(parent), m_notice(new Notice(this))
{
    // The line repeats the keyword: shown as typed, never read as markup (a keyword such as
    // <img src=...> would otherwise make the label load a file).
    setTextFormat(Qt::PlainText);
    m_notice->setObjectName(QStringLiteral("StatusNotice"));
}

void StatusLine::report(const QString &text)
{
    setText(text);
    m_notice->tell(text);
}

} // namespace verdanth::app
