#include "app/notice.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace verdanth::app {

namespace {

QAccessibleInterface *accessibleNotice(const QString &className, QObject *object)
{
    if (className == QLatin1String(Notice::staticMetaObject.className()) && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Notification);
    }
    return nullptr;
}

} // namespace

Notice::Notice(QWidget *parent) : QWidget(parent)
{
    // Installed again, a factory is not installed twice.
    QAccessible::installFactory(&accessibleNotice);
    setFixedSize(0, 0);
    hide();
}

void Notice::tell(const QString &text)
{
    // Before the window is up (the start-up's counts) there is nobody to tell, and a screen
    // reader reads the window as it appears.
    if (!window()->isActiveWindow()) {
        return;
    }
    // A notification is spoken when it appears: hidden and shown again for every text, even an
    // unchanged one, since the user asked again.
    hide();
    setAccessibleName(text);
    show();
}

} // namespace verdanth::app
