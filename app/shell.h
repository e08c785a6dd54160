#pragma once

#include <QString>

class QWidget;

namespace verdanth::app {

// The application title: the caption of every message box.
QString applicationTitle();

// "宋体" is what the layout was made for; it becomes the application's font at the layout's
// 13 px. No face of that name exists on Linux, and left to fontconfig Qt draws it with a sans or
// even a Japanese face: there it is mapped to Song-style faces with Simplified Chinese glyph forms.
// Safe to call more than once.
void setupFonts();

// A modal box captioned with the application title, the text, no icon and one OK button, which
// Enter and Esc also press. Returns when it is closed.
void showMessage(QWidget *parent, const QString &text);

// The failure box of every action but the start-up: the failure's own message, an error icon.
void showFailure(QWidget *parent, const QString &message);

} // namespace verdanth::app
