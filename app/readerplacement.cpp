/*
 * Sizes a reader window's frame and finds its place among the windows already open. The position
 * is tried in stages: beside a window and covering none, then beside a reader and covering at most
 * the main window, and at last overlapping readers in a cascade. All rectangles are whole frames
 * in the same coordinates as the available area.
 */
#include "app/readerplacement.h"

#include "app/placement.h"

#include <algorithm>
#include <optional>

namespace verdanth::app {

namespace {

// How far each reader window with no room beside another opens from the newest.
constexpr int cascadeStep = 28;

bool coversAny(const QRect &frame, const QVector<QRect> &windows)
{
    return std::any_of(windows.begin(), windows.end(),
                       [&frame](const QRect &window) { return window.intersects(frame); });
}

} // namespace

QSize readerFrameSize(const QRect &available, const QSize &wanted, int mainFrameHeight)
{
    // Half the area, but at least 320: 1920 wide allows 960, 600 allows 320, and an area of 300
    // caps it at 300.
    const int width = std::min({wanted.width(), std::max(available.width() / 2, 320), available.width()});
    const int height = std::min(available.height(), std::max(mainFrameHeight, available.height() * 3 / 4));
    return {width, height};
}

QPoint readerFramePosition(const QRect &available, const QSize &frame, const QRect &mainFrame,
                           const QVector<QRect> &readers)
{
    const int top = framePosition(available, frame).y();
    // Newest reader first, the main window last, so a new frame lands near the latest one.
    QVector<QRect> anchors(readers.rbegin(), readers.rend());
    anchors.push_back(mainFrame);
    QVector<QRect> everyWindow = readers;
    everyWindow.push_back(mainFrame);
    // The frame beside `anchor` wherever it fits the area whole and covers none of `avoided`.
    const auto beside = [&](const QVector<QRect> &anchorList, const QVector<QRect> &avoided) -> std::optional<QPoint> {
        for (const QRect &anchor : anchorList) {
            // Right of the anchor before left; x() + width() because QRect::right() is one pixel
            // less.
            for (const int left : {anchor.x() + anchor.width(), anchor.x() - frame.width()}) {
                const QRect place(QPoint(left, top), frame);
                if (available.contains(place) && !coversAny(place, avoided)) {
                    return place.topLeft();
                }
            }
        }
        return std::nullopt;
    };
    if (const auto place = beside(anchors, everyWindow)) {
        return *place;
    }
    // The main window is dropped both as anchor and as obstacle.
    if (const auto place = beside(anchors.mid(0, readers.size()), readers)) {
        return *place;
    }
    if (readers.isEmpty()) {
        return {std::max(available.x(), available.x() + available.width() - frame.width()), top};
    }
    // Each axis wraps alone: in an area from 0 to 1920, a 960-wide frame after one at x 940 would
    // end at 1928, so x returns to 0 while y may still step down.
    const QPoint next = readers.last().topLeft() + QPoint(cascadeStep, cascadeStep);
    const auto within = [](int start, int length, int areaStart, int areaLength) {
        return start + length <= areaStart + areaLength ? start : areaStart;
    };
    return {within(next.x(), frame.width(), available.x(), available.width()),
            within(next.y(), frame.height(), available.y(), available.height())};
}

} // namespace verdanth::app
