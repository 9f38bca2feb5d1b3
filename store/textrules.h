// The engine's text rules, registered on every connection of ours and never
// written into the file: Turkish lower-casing, and a LIKE that ignores case
// the Turkish way and also the dot of the i (I, ı, İ and i match one another)
// and the circumflex (â, î, û match a, i, u).
#pragma once

#include <QString>
#include <array>
#include <string>

struct sqlite3;

namespace store {

// The letters the text rules treat apart from plain ASCII, small and capital,
// with what each rule makes of them. Every fold of these letters is derived
// from this one table: the engine's lower() and LIKE, the ASCII fold, the
// sort key's and the meaning index's replace() steps, and which letters a
// key range or the meaning index may take as LIKE takes them.
struct Letter {
    char16_t small; // the capital's lower case (engineLower)
    char16_t capital;
    char16_t plain;      // its ASCII letter (foldToAscii)
    bool likePlain;      // LIKE takes it for the plain letter: the dot of the i, the circumflex
    char16_t keyBase;    // the sort key: this letter ...
    int keyMarks;        // ... and this many kKeyMark after it (a letter of its own)
    int earlierKeyMarks; // the same in files made before circumflexes were folded
};

// The order is the order of the sort key's replace() steps, which existing
// files keep in their index: it must not change.
inline constexpr std::array<Letter, 11> kLetters = {{
    {u'i', u'İ', u'i', true, u'i', 0, 0},
    // Lower-cases to k, so LIKE takes it for k.
    {u'k', u'\u212A', u'k', true, u'k', 0, 0},
    {u'ç', u'Ç', u'c', false, u'c', 1, 1},
    {u'ğ', u'Ğ', u'g', false, u'g', 1, 1},
    // ı sorts just before i: h plus the mark.
    {u'ı', u'I', u'i', true, u'h', 1, 1},
    {u'ö', u'Ö', u'o', false, u'o', 1, 1},
    {u'ş', u'Ş', u's', false, u's', 1, 1},
    {u'ü', u'Ü', u'u', false, u'u', 1, 1},
    // A word with and without the circumflex shares a key; earlier, û was
    // kept apart from ü by a second mark.
    {u'â', u'Â', u'a', true, u'a', 0, 1},
    {u'î', u'Î', u'i', true, u'i', 0, 1},
    {u'û', u'Û', u'u', true, u'u', 0, 2},
}};

// The table's row for a character, small or capital, or nullptr.
const Letter* letterOf(char32_t c);

// The engine's lower(): Ç→ç, Ğ→ğ, İ→i, I→ı, Ö→ö, Ş→ş, Ü→ü, and Unicode simple
// case mapping for every other character.
QString engineLower(const QString& text);

// Text as plain ASCII letters for a look-up that ignores the Turkish marks:
// engineLower first, then every letter of the table to its plain letter
// (ç→c, ğ→g, ı→i, ö→o, ş→s, ü→u, â→a, î→i, û→u); every other character
// stays as it is.
QString foldToAscii(const QString& text);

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
