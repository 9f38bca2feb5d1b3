// What assistive tools see of the toolkit's own controls: an image control
// with a click handler is a button named by its hint; any other image
// control (a background, a picture holder) is a graphic. Window titles are
// the windows' captions already.
#pragma once

namespace kit {

void installAccessibility();

} // namespace kit
