#pragma once

#include <QIcon>
#include <QStringList>

namespace verdanth::app {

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

} // namespace verdanth::app
