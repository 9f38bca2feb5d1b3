// The words of a text as a reader meets it: split at anything that is not a
// letter, a digit or a mark, an apostrophe suffix cut off ("İstanbul'da" is
// İstanbul), and lower-cased the Turkish way.
#pragma once

#include <QString>
#include <QStringList>

namespace lookup {

struct Words {
    QStringList words; // lower-cased, at most kMaxWords, none empty
    QString phrase;    // the words joined by one space, when more than one
    // The text with what is not a letter, digit or mark taken off its ends,
    // lower-cased, where that is not the phrase or the one word: a headword
    // may hold an apostrophe or a hyphen ("kat'î").
    QString asMet;
    bool shortened = false;
};

Words wordsOf(const QString& text);

// True when the word holds a letter only Turkish has (ç, ğ, ö, ş, ü; not
// ı, which a capital I gives): it was not typed without them.
bool hasTurkishLetter(const QString& word);

// A letter only Turkish has, which a reader without a Turkish keyboard
// types as its plain letter.
bool isTwin(QChar c);
// The letters of that kind a plain letter may stand for ("c" gives "ç",
// "i" gives "ı").
QString twinsOf(QChar plain);

} // namespace lookup
