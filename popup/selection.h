// The text the reader selected: the primary selection first (under X11 any
// program may read it), then the clipboard. Under Wayland only the focused
// window may read either, so there the pop-up asks for the clipboard again
// once it has the focus (see Resident).
#pragma once

#include "popup/text.h"

#include <QClipboard>

namespace popup {

// An empty text and no problem: both were empty.
Taken takeSelection();
// One of them alone.
Taken takeFrom(QClipboard::Mode mode);

} // namespace popup
