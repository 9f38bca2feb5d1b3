// Marked-up article text made plain, for the meaning boxes.
#pragma once

#include <QString>

namespace formats {

enum class Markup {
    Html,  // whitespace runs fold to one blank; <br> and block elements end a line
    Xdxf,  // line breaks of the text stay; <br/> ends a line
    Pango, // line breaks of the text stay
};

// Drops the tags, decodes the character references (named, decimal and
// hexadecimal), and trims blank lines and blanks from both ends.
QString markupToText(const QString& text, Markup markup);

} // namespace formats
