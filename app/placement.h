#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace verdanth::app {

// Where a window's frame of size `frame` opens on `available`, the part of a screen its panels
// leave free: centred, and on an axis where the frame is larger, at the area's start, so that the
// title bar stays in reach and the window can still be moved.
QPoint framePosition(const QRect &available, const QSize &frame);

// Puts the top-level `window`'s frame where framePosition() says, on its screen's free part.
// Before the window is shown its frame is unknown (on X11 until the window manager has framed
// it), and the client alone is placed: call it again once the frame is known.
void placeOnScreen(QWidget &window);

} // namespace verdanth::app
