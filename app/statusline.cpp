#include "app/statusline.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace verdanth::app {

namespace {

// Shows nothing: it is there to be heard.
class StatusNotice : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StatusNotice)

public:
    using QWidget::QWidget;
};

QAccessibleInterface *accessibleNotice(const QString &className, QObject *object)
{
    if (className == QLatin1String(StatusNotice::staticMetaObject.className()) && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    }
    return nullptr;
}

} // namespace

StatusLine::StatusLine(QWidget *parent) : QLabel(parent), m_notice(new StatusNotice(this))
{
    QAccessible::installFactory(&accessibleNotice);
    // The line repeats the keyword: shown as typed, never read as markup (a keyword such as
    // <img src=...> would otherwise make the label load a file).
    setTextFormat(Qt::PlainText);
    m_notice->setObjectName(QStringLiteral("StatusNotice"));
    m_notice->setFixedSize(0, 0);
    m_notice->hide();
}

void StatusLine::report(const QString &text)
{
    setText(text);
    // Before the window is up (the start-up's counts) there is nobody to tell, and a screen
    // reader reads the window as it appears.
    if (!window()->isActiveWindow()) {
        return;
    }
    // A notification is spoken when it appears: hidden and shown again for every count, even an
    // unchanged one, since the user asked again.
    m_notice->hide();
    m_notice->setAccessibleName(text);
    m_notice->show();
}

} // namespace verdanth::app

#include "statusline.moc"
