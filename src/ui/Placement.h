#pragma once

#include <QPoint>
#include <QRect>

// Where a window's frame goes so that all of it lies on `available` (a
// screen's area without its panels): where it is when it fits, otherwise moved
// in just enough; a frame larger than the area keeps its top left corner on
// it, so the title bar and the close button stay reachable.
QPoint FramePositionOnScreen(const QRect& frame, const QRect& available);
