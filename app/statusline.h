#pragma once

#include <QLabel>

namespace verdanth::app {

// Panel 0 of the status bar, where the counts are reported. A screen reader reads none of a
// label's changes unless the label has the focus, which a status line never has: each count
// reported while the window is active is also raised as a notification, a child of the line, which
// screen readers speak as it appears (Orca: "notification" and the text).
class StatusLine : public QLabel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusLine)

public:
    explicit StatusLine(QWidget *parent = nullptr);

    void report(const QString &text);

private:
    QWidget *m_notice;
};

} // namespace verdanth::app
