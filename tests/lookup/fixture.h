// The small word table the look-up is tested on: a few nouns and verbs whose
// inflected forms undo consonant mutation, twins with and without Turkish
// letters, a circumflex, a proper noun and a phrase.
#pragma once

#include "support/wordtable.h"

#include <QTemporaryDir>

namespace fixture {

inline QString makeLookupTable(const QTemporaryDir& dir) {
    const QString file = support::tableFile(dir.path());
    QList<support::Word> words;
    for (const char* w :
         {"kitap", "ağaç", "renk", "gitmek", "gelmek", "okumak", "kâğıt", "sisli", "şişli", "köpek",
          "öğretmen", "İstanbul", "Ankara", "ev", "ne zaman", "kullanmak", "su"}) {
        const QString word = QString::fromUtf8(w);
        words.append(
            {word, QStringLiteral("meaning of ") + word, QStringLiteral("example: ") + word});
    }
    support::makeWordTable(file, words);
    return file;
}

} // namespace fixture
