#pragma once

#include <QLabel>

namespace verdanth::app {

class Notice;

// Panel 0 of the status bar, where the counts are reported. A status line never has the focus, so
// a screen reader would read none of its changes: each count reported is also told to it through a
// notice, a child of the line (app/notice.h).
class StatusLine : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusLine)

public:
    explicit StatusLine(QWidget *parent = nullptr);

    void report(const QString &text);

private:
    Notice *m_notice;
};

} // namespace verdanth::app
