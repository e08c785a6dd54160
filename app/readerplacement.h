#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QVector>

namespace verdanth::app {

// The frame size a reader window opens at on `available`, the part of the screen its panels
// leave free: as wide as `wanted`, a line of text that reads well, but no wider than half the area
// (or 320 px, on a narrow one), so that two fit side by side; as tall as the main window's frame
// or three quarters of the area, whichever is taller; never larger than the area.
QSize readerFrameSize(const QRect &available, const QSize &wanted, int mainFrameHeight);

// Where a reader window's frame of size `frame` opens on `available`, beside the windows there
// are: `mainFrame`, the main window's frame, and `readers`, the reader windows' frames in the
// order they opened. Vertically it is centred as the main window is. Horizontally, first choice:
// right of a window, else left of it, the newest reader window first and the main window last,
// wherever the frame fits the area and covers no window. Then the same beside a reader window,
// covering the main window if it must but no reader window. The first reader window with no room
// beside the main window goes to the area's right edge, leaving the most room for a second one
// beside it; past that, each opens a title bar's height down and right from the newest, back at
// the area's start on an axis where it would leave the area.
QPoint readerFramePosition(const QRect &available, const QSize &frame, const QRect &mainFrame,
                           const QVector<QRect> &readers);

} // namespace verdanth::app
