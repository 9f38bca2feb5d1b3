// Scaling a window's layout with the screen's pixels per inch, the way the
// about window's description asks for it (the other windows keep their
// pixel layout and never call this).
//
// A scaled layout was designed at 96 pixels per inch with the window font at
// 11 pixels (8 points), where the glyph "0" is 13 pixels high. On another
// screen the font is converted in proportion first; only if the glyph height
// of the converted font differs from 13 are the client area and every
// control's edges multiplied by that height and divided by 13. Pictures keep
// their own pixel size.
//
// Qt draws every window at the desktop's scale factor besides; the pixels
// here are its logical ones, and so are the pixels per inch: those the
// factor leaves. The rule so applies once. A desktop at 96, 120, 144 or 192
// dpi has the factor 1, 1.25, 1.5 or 2 and 96 logical pixels per inch, so
// the about window stays 333 x 174 (333 x 174, 416 x 218, 500 x 261 and
// 666 x 348 device pixels). Only what the factor leaves is scaled here: with
// Qt's scaling turned off, 120, 144 and 192 give the font 14, 17 and 22
// pixels, the glyph 16, 20 and 25, and the window 410 x 214, 512 x 268 and
// 640 x 335.
#pragma once

#include <QFont>
#include <functional>

class QWidget;

namespace kit {

class Form;

inline constexpr int kDesignPixelsPerInch = 96;
inline constexpr int kDesignFontPixels = 11;
inline constexpr int kDesignGlyphHeight = 13;

// number * numerator / denominator to the nearest integer, halves away from
// zero, without intermediate overflow. denominator must not be 0.
int mulDiv(int number, int numerator, int denominator);

// The window font at a character height in pixels. "DejaVu Sans" stands in
// for the designed "MS Sans Serif": it is the default sans of Debian's
// fontconfig and its text height at 11, 14 and 17 pixels (13, 16, 20) is
// that of the designed font at 96, 120 and 144 pixels per inch.
QFont windowFont(int pixelSize);

// The height of the glyph "0" of a font, in the old sense: the font's text
// line height (ascent plus descent).
using GlyphHeight = std::function<int(const QFont&)>;

// The default GlyphHeight: QFontMetrics::height() of the font, rescaled so
// that the same face at the designed 11 pixels reads 13. With the stand-in
// this changes nothing; where fontconfig substitutes a face of other
// proportions, a 96 ppi screen still gets the designed pixel layout.
int glyphHeight(const QFont& font);

// The pixels per inch the scaling rule uses for a widget's screen: its
// logical ones, after the desktop's scale factor.
int screenPixelsPerInch(const QWidget& widget);

// Sets the form's font for the screen and scales its ClientWidth,
// ClientHeight and the geometry of every control (each relative to its
// parent). Call once, after the description has been loaded and before
// Form::created().
void scaleForm(Form& form, int pixelsPerInch, const GlyphHeight& measure = glyphHeight);

} // namespace kit
