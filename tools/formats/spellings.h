// The spellings of a headword that a reader may type for it. A Turkish user
// writes a word in lower case, capitalised or in capitals by the Turkish
// rule, in which I pairs with ı and İ with i; dictionary readers fold case
// by the rule of most languages, in which I pairs with i. So "IŞIK" and
// "ışık" miss "Işık" unless the dictionary names them too: the writers give
// each such spelling an index key (dictd) or a synonym (StarDict).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace formats {

// The spellings of headword besides itself (UTF-8): all in lower case,
// capitalised (its first letter a capital, the rest lower case) and all in
// capitals, by the Turkish rule, each once and in that order. Empty for a
// word without I, ı, İ or i, whose spellings any reader's case rule finds.
QList<QByteArray> otherSpellings(QByteArrayView headword);

// Whether word is headword written in other capitals, by the Turkish rule:
// one of its spellings, and not another word.
bool isOtherSpelling(QByteArrayView word, QByteArrayView headword);

} // namespace formats
