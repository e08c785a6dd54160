#include "app/placement.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace verdanth::app {

QPoint framePosition(const QRect &available, const QSize &frame)
{
    const auto start = [](int areaStart, int areaLength, int length) {
        return areaStart + std::max(0, (areaLength - length) / 2);
    };
    return {start(available.x(), available.width(), frame.width()),
            start(available.y(), available.height(), frame.height())};
}

// A position set before show is the frame's top-left corner, so even then the title bar lands
// inside the available area; only the centring is short by half the frame, which the second
// placement makes up.
void placeOnScreen(QWidget &window)
{
    const QScreen *screen = window.screen();
    if (screen == nullptr) {
        return;
    }
    QWindow *handle = window.windowHandle();
    const QMargins margins = handle != nullptr ? handle->frameMargins() : QMargins();
    const QPoint place = framePosition(screen->availableGeometry(), window.size().grownBy(margins));
    if (handle != nullptr && handle->isVisible()) {
        // On screen, move() would place the client at the frame's position plus the margins in
        // logical pixels: at 175 % a 20-pixel title bar counts as 11, and a frame meant for the
        // screen's top would start a pixel above it. The frame's own position is exact.
        if (place != handle->framePosition()) {
            handle->setFramePosition(place);
        }
    } else {
        // Until the window is on screen, show() hands it the widget's own geometry: the widget is
        // what must move. A position set at all also keeps the window manager from choosing one.
        window.move(place);
    }
}

} // namespace verdanth::app
