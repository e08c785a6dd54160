#pragma once

#include <QString>

#include <exception>

class QWidget;

namespace verdanth::app {

// The application title: the caption of every message box.
QString applicationTitle();

// A modal box captioned with the application title, the text, no icon and one OK button, which
// Enter and Esc also press. Returns when it is closed.
void showMessage(QWidget *parent, const QString &text);

// What a failure has to say: the program's own failures (verdanth::Error) carry their message,
// anything else its description.
QString failureMessage(const std::exception &failure);
// A failure's message as the failure box shows it: "." appended when the last character's
// code is above that of ".".
QString failureText(const QString &message);
// The failure box of every action but the start-up: the failure's own message, an error icon.
void showFailure(QWidget *parent, const QString &message);

// The start-up's one message, "程序发生未知错误,请联系客服！", and under it what the failure says: for
// the program's own, where and why (the working copy's path and the system's reason).
QString startupFailureText(const std::exception &failure);
QString startupFailureText();

} // namespace verdanth::app
