// What assistive tools see of the toolkit's own controls and windows:
//
// - a window's role follows its frame: a window with a dialog frame is a
//   dialog, the main window's single frame a frame (the platform's "frame"
//   or "window"); its name is its caption;
// - an image control with a click handler is a button named by its hint (or
//   its accessible name); one that is named but not clickable is a graphic;
//   one that is neither (a background, a picture holder) is decoration and
//   left out of the tree, wherever on the window it lies;
// - the navigator bar is a tool bar of buttons;
// - a shape drawn as a thin line (an empty plain frame) is a separator.
#pragma once

class QObject;
class QWidget;

namespace kit {

void installAccessibility();

// Left out of the accessibility tree: an image control that is neither a
// button nor named.
bool isDecoration(const QObject* object);

} // namespace kit
