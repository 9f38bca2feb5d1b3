// Fixed ink colours that a window's description gives its controls (an
// "ink" property holding a colour), kept readable on the window's face.
#pragma once

#include <QColor>

class QWidget;

namespace kit {

// Contrast ratio of two colours by their relative luminance, from 1 to 21,
// as accessibility guidelines define it.
double contrastRatio(const QColor& a, const QColor& b);

// The ink itself while its contrast with face is at least keep; otherwise
// the same hue and saturation at the nearest lightness whose contrast
// reaches reach, or as far from the face as lightness goes.
QColor readableInk(const QColor& ink, const QColor& face, double keep, double reach);

// Gives each control of window that has an ink its colour as the control's
// foreground, made readable on the window's face in every colour group: text
// at 4.5:1 and other marks (rules, shapes) at 3:1 once the design's own
// colour falls below 3:1.
void applyInks(QWidget* window);

} // namespace kit
