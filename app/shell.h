#pragma once

#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <exception>

class QWidget;

namespace verdanth::app {

// What the process needs before anything else runs; main() calls it first.
//
// SIGXFSZ is ignored: writing the working copy past the file-size limit (ulimit -f) then
// fails with EFBIG, which the start-up reports and cleans up after, instead of killing the
// program with the copy half written.
void prepareProcess();

// The application title: the caption of every message box.
QString applicationTitle();

// The program's icon at every size it is drawn in, 16 to 256 px.
QIcon applicationIcon();

// "宋体" is what the layout was made for; it becomes the application's font at the layout's
// 13 px. No face of that name exists on Linux, and left to fontconfig Qt draws it with a sans or
// even a Japanese face: there it is mapped to Song-style faces with Simplified Chinese glyph
// forms, then to a face for the rarer characters beyond the basic plane.
// Safe to call more than once.
void setupFonts();
// The names the window's face goes by: 宋体, and SimSun, its English name.
QStringList songNames();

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

// Where a window's frame of size `frame` opens on `available`, the part of a screen its panels
// leave free: centred, and on an axis where the frame is larger, at the area's start, so that the
// title bar stays in reach and the window can still be moved.
QPoint framePosition(const QRect &available, const QSize &frame);

} // namespace verdanth::app
