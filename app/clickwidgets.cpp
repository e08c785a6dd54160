#include "app/clickwidgets.h"

#include <QAccessibleWidget>
#include <QFile>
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

void ClickLabel::setPicture(const QString &path)
{
    m_picture = path;
    QString file = path;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (devicePixelRatioF() > 1 && dot > path.lastIndexOf(QLatin1Char('/')) + 1) {
        const QString sharper = path.left(dot) + QStringLiteral("@2x") + path.mid(dot);
        if (QFile::exists(sharper)) {
            file = sharper;
        }
    }
    // Read from a file whose name ends in @2x, the picture has device pixel ratio 2, so it takes
    // the same room on screen as the plain one.
    setPixmap(QPixmap(file));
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
