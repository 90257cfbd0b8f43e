/*
 * Places a window by solving each axis separately with the same one-dimensional clamp.
 */
#include "Placement.h"

#include <algorithm>

namespace {

int Fit(int start, int length, int areaStart, int areaLength) {
    const int end = std::min(start + length, areaStart + areaLength);
    // Applied last, so the area's start wins: start 50, length 900, area 0 to 800 gives -100,
    // raised to 0.
    return std::max(end - length, areaStart);
}

} // namespace

QPoint FramePositionOnScreen(const QRect& frame, const QRect& available) {
    return {Fit(frame.x(), frame.width(), available.x(), available.width()),
            Fit(frame.y(), frame.height(), available.y(), available.height())};
}
