#include "placement.h"

#include <algorithm>

namespace popup {
namespace {

// One axis: after the pointer if it fits, else before it, then held inside.
int placeOnAxis(int pointer, int length, int first, int end) {
    int at = pointer + kPointerGap;
    if (at + length > end)
        at = pointer - kPointerGap - length;
    return std::clamp(at, first, std::max(first, end - length));
}

} // namespace

QPoint placeNear(QPoint pointer, QSize size, const QRect& available) {
    return {placeOnAxis(pointer.x(), size.width(), available.left(), available.right() + 1),
            placeOnAxis(pointer.y(), size.height(), available.top(), available.bottom() + 1)};
}

} // namespace popup
