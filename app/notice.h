#pragma once

#include <QWidget>

namespace verdanth::app {

// A text told to a screen reader as it appears, wherever the focus is. A screen reader reads none
// of a label's changes unless the label has the focus: a notice shows nothing, and each text it
// is given while the window is active is raised as a notification, which screen readers speak
// (Orca: "notification" and the text).
class Notice : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Notice)

public:
    explicit Notice(QWidget *parent);

    void tell(const QString &text);
};

} // namespace verdanth::app
