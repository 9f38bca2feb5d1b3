// The engine's text rules, registered on every connection of ours and never
// written into the file: Turkish lower-casing, and a LIKE that ignores case
// the Turkish way and also the dot of the i (I, ı, İ and i match one another)
// and the circumflex (â, î, û match a, i, u).
#pragma once

#include <QString>
#include <string>

struct sqlite3;

namespace store {

// The engine's lower(): Ç→ç, Ğ→ğ, İ→i, I→ı, Ö→ö, Ş→ş, Ü→ü, and Unicode simple
// case mapping for every other character.
QString engineLower(const QString& text);

// The program's own lower-casing of typed text: only A to Z change, and "I"
// becomes the dotted "i"; every other character stays as typed.
QString asciiLower(const QString& text);

// The engine's LIKE: '%' any run of characters, '_' one character (not
// byte); case ignored under engineLower, I/ı/İ/i all equal, and â, î, û
// (Â, Î, Û) equal to a, i, u. No escape,
// unless one is given (the three-argument form, LIKE ... ESCAPE).
bool likeMatch(const QString& pattern, const QString& text, char32_t escape = 0);

// Appends UTF-8 text (as the engine hands it to LIKE) to out, every letter
// folded as LIKE compares it, as UTF-8; a broken byte becomes U+FFFD as LIKE
// reads it.
void appendLikeFolded(std::string& out, const char* text, size_t bytes);

// Registers lower() and like() (both the two- and three-argument forms) on a
// connection. Throws store::Error on failure.
void registerTextRules(sqlite3* db);

} // namespace store
