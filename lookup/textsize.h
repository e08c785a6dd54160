#pragma once

#include <QVector>

namespace verdanth::lookup {

// The text sizes the detail box and the reader windows offer, in percent of the layout's: 80 to
// 300. At the layout's 13 px each step draws at least a pixel and about a tenth larger than the
// one below it, so a reader tells every step from its neighbours.
const QVector<int> &textSizes();
constexpr int normalTextSize = 100;

// The next step up or down from `percent`; the largest and the smallest stay where they are. A
// size between two steps goes to the nearer one in that direction.
int largerTextSize(int percent);
int smallerTextSize(int percent);

// The pixel size text of `basePixels` is drawn at, at `percent`: rounded, at least one pixel.
int scaledPixels(int basePixels, int percent);

} // namespace verdanth::lookup
