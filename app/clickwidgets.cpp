#include "clickwidgets.h"

#include <QAccessibleWidget>
#include <QMouseEvent>

namespace verdanth::app {

namespace {

bool isLeftClickInside(const QWidget &widget, const QMouseEvent &event)
{
    return event.button() == Qt::LeftButton && widget.rect().contains(event.position().toPoint());
}

// A clickable label, as assistive technology sees it: a link, named by its accessible name or
// else by what it says, whose press action is a click.
class LinkAccessible : public QAccessibleWidget
{
public:
    explicit LinkAccessible(ClickLabel *label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text t) const override
    {
        const QString text = QAccessibleWidget::text(t);
        return t == QAccessible::Name && text.isEmpty() ? label()->text() : text;
    }
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        return state;
    }
    QStringList actionNames() const override { return QStringList{pressAction()} + QAccessibleWidget::actionNames(); }
    void doAction(const QString &action) override
    {
        if (action == pressAction()) {
            label()->click();
        } else {
            QAccessibleWidget::doAction(action);
        }
    }

private:
    ClickLabel *label() const { return static_cast<ClickLabel *>(widget()); }
};

QAccessibleInterface *accessibleLink(const QString &className, QObject *object)
{
    if (className != QLatin1String(ClickLabel::staticMetaObject.className()) || !object || !object->isWidgetType()) {
        return nullptr;
    }
    return new LinkAccessible(static_cast<ClickLabel *>(object));
}

} // namespace

ClickLabel::ClickLabel(QWidget *parent) : QLabel(parent)
{
    // Each label brings its accessible interface with it; a factory installed before is not
    // installed twice.
    QAccessible::installFactory(&accessibleLink);
}

void ClickLabel::click()
{
    Q_EMIT clicked();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    if (isLeftClickInside(*this, *event)) {
        click();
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
