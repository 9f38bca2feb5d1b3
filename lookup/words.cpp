/*
 * Splits a text into lower-cased words and tells which plain letters may stand for Turkish ones.
 * wordsOf goes over the text twice: once character by character to gather the words, then from
 * both ends inward for the text as met. The letter functions rest on the store's letter table,
 * where keyMarks above zero marks a twin.
 */
#include "words.h"

#include "lookup.h"
#include "store/textrules.h"

#include <algorithm>

namespace lookup {
namespace {

bool isApostrophe(char32_t c) {
    return c == U'\'' || c == U'\u2019' || c == U'\u2018' || c == U'\u02BC' || c == U'`';
}

bool isWordCharacter(char32_t c) {
    const QChar::Category cat = QChar::category(c);
    return QChar::isLetterOrNumber(c) || cat == QChar::Mark_NonSpacing ||
           cat == QChar::Mark_SpacingCombining;
}

} // namespace

Words wordsOf(const QString& text) {
    Words w;
    QString current;
    bool inSuffix = false; // after an apostrophe, up to the word's end
    // Ends the current word; after repeated separators it is empty and nothing is added. A word
    // over kMaxWordLength is dropped without setting shortened, which tells only of words beyond
    // kMaxWords.
    auto close = [&] {
        if (!current.isEmpty() && current.size() <= kMaxWordLength) {
            if (w.words.size() < kMaxWords)
                w.words.append(store::engineLower(current));
            else
                w.shortened = true;
        }
        current.clear();
        inSuffix = false;
    };
    for (const char32_t c : text.toUcs4()) {
        if (isWordCharacter(c)) {
            if (!inSuffix)
                current += QString::fromUcs4(&c, 1);
        } else if (isApostrophe(c) && !current.isEmpty()) {
            // The suffix lasts until close(). An apostrophe with no word before it goes to the
            // branch below instead, so "'ev'de" gives ev.
            inSuffix = true;
        } else {
            close();
        }
    }
    close();
    if (w.words.size() > 1)
        w.phrase = w.words.join(QLatin1Char(' '));
    const std::u32string all = text.toStdU32String();
    size_t begin = 0;
    size_t end = all.size();
    while (begin < end && !isWordCharacter(all[begin]))
        ++begin;
    while (end > begin && !isWordCharacter(all[end - 1]))
        --end;
    if (end - begin <= size_t(kMaxWordLength)) {
        const QString asMet =
            store::engineLower(QString::fromStdU32String(all.substr(begin, end - begin)));
        // For "kat'î" the one word is kat, so asMet is kat'î; for "ev!" both are ev and asMet
        // stays empty.
        if (!asMet.isEmpty() && asMet != w.phrase &&
            (w.words.size() != 1 || asMet != w.words.front()))
            w.asMet = asMet;
    }
    return w;
}

bool hasTurkishLetter(const QString& word) {
    // ı may be a capital I typed on a keyboard without Turkish letters.
    return std::any_of(word.begin(), word.end(), [](QChar c) { return c != u'ı' && isTwin(c); });
}

bool isTwin(QChar c) {
    const store::Letter* l = store::letterOf(c.unicode());
    return l && l->keyMarks > 0;
}

QString twinsOf(QChar plain) {
    QString twins;
    for (const store::Letter& l : store::kLetters) {
        if (l.keyMarks > 0 && l.plain == plain.unicode())
            twins += QChar(l.small);
    }
    return twins;
}

} // namespace lookup
