#include "lookup/textsize.h"

#include <QtMath>

#include <algorithm>

namespace verdanth::lookup {

const QVector<int> &textSizes()
{
    // 110 % would draw 13 px text at 14 px, a step too small to see: 115 % draws it at 15.
    static const QVector<int> sizes{80, 90, 100, 115, 130, 150, 175, 200, 250, 300};
    return sizes;
}

int largerTextSize(int percent)
{
    const QVector<int> &sizes = textSizes();
    const auto next = std::upper_bound(sizes.begin(), sizes.end(), percent);
    return next != sizes.end() ? *next : sizes.last();
}

int smallerTextSize(int percent)
{
    const QVector<int> &sizes = textSizes();
    const auto next = std::lower_bound(sizes.begin(), sizes.end(), percent);
    return next != sizes.begin() ? *(next - 1) : sizes.first();
}

int scaledPixels(int basePixels, int percent)
{
    return std::max(1, qRound(basePixels * percent / 100.0));
}

} // namespace verdanth::lookup
