/*
 * Turns failures into message text and shows text in modal boxes, all through one helper. An
 * exception becomes a string in failureMessage(); showFailure() takes such a string and gives it
 * its ending, while the start-up texts are only returned, without that ending.
 */
#include "app/messages.h"

#include "data/error.h"

#include <QMessageBox>

#include <new>

namespace verdanth::app {

namespace {

void showBox(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    QMessageBox box(icon, applicationTitle(), text, QMessageBox::Ok, parent);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    // Left to Qt's automatic detection, a message holding something like "<b>" would be rendered
    // as markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace

QString applicationTitle()
{
    return QStringLiteral("Verdanth查询 V1.0");
}

void showMessage(QWidget *parent, const QString &text)
{
    showBox(parent, QMessageBox::NoIcon, text);
}

QString failureMessage(const std::exception &failure)
{
    if (const auto *own = dynamic_cast<const Error *>(&failure)) {
        return own->message();
    }
    return QString::fromLocal8Bit(failure.what());
}

QString failureText(const QString &message)
{
    // "disk full" gains a "."; "disk full." and "disk full)" stay as they are. The empty check
    // comes first because back() needs a character.
    if (!message.isEmpty() && message.back() > QLatin1Char('.')) {
        return message + QLatin1Char('.');
    }
    return message;
}

void showFailure(QWidget *parent, const QString &message)
{
    showBox(parent, QMessageBox::Critical, failureText(message));
}

QString startupFailureText()
{
    return QStringLiteral("程序发生未知错误,请联系客服！");
}

QString startupFailureText(const std::exception &failure)
{
    const QString detail = dynamic_cast<const std::bad_alloc *>(&failure) != nullptr ? QStringLiteral("内存不足")
                                                                                     : failureMessage(failure);
    // With no detail the line break is left out too.
    return detail.isEmpty() ? startupFailureText() : startupFailureText() + QLatin1Char('\n') + detail;
}

} // namespace verdanth::app
