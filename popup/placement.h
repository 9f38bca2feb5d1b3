// Where the pop-up goes: beside the pointer, below and to the right of it
// where it fits, else on the side where it does, and always inside the
// screen's available area (what panels and docks leave).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace popup {

// The gap between the pointer and the window, so the pointer does not hide
// the first letters.
constexpr int kPointerGap = 12;

QPoint placeNear(QPoint pointer, QSize size, const QRect& available);

} // namespace popup
