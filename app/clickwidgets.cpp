#include "app/clickwidgets.h"

#include <QMouseEvent>

namespace verdanth::app {

namespace {

bool isLeftClickInside(const QWidget &widget, const QMouseEvent &event)
{
    return event.button() == Qt::LeftButton && widget.rect().contains(event.position().toPoint());
}

} // namespace

ClickLabel::ClickLabel(QWidget *parent) : QLabel(parent) {}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (isLeftClickInside(*this, *event)) {
        Q_EMIT clicked();
    }
}

ClickLineEdit::ClickLineEdit(QWidget *parent) : QLineEdit(parent) {}

void ClickLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLineEdit::mouseReleaseEvent(event);
    if (isLeftClickInside(*this, *event)) {
        Q_EMIT clicked();
    }
}

void ClickLineEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton) {
        Q_EMIT doubleClicked();
    }
}

} // namespace verdanth::app
