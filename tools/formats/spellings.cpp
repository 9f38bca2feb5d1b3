#include "spellings.h"

#include <QLocale>
#include <QString>

namespace formats {
namespace {

const QLocale& turkish() {
    static const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    return locale;
}

// I, ı, İ or i: the letters whose case the Turkish rule pairs otherwise.
bool hasTurkishI(QByteArrayView word) {
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char c = word[i];
        if (c == 'I' || c == 'i')
            return true;
        // In UTF-8 İ is C4 B0 and ı is C4 B1; other letters begin with C4 too, so the second byte
        // decides.
        if (c == '\xC4' && i + 1 < word.size() && (word[i + 1] == '\xB0' || word[i + 1] == '\xB1'))
            return true;
    }
    return false;
}

} // namespace

QList<QByteArray> otherSpellings(QByteArrayView headword) {
    if (!hasTurkishI(headword))
        return {};
    const QString word = QString::fromUtf8(headword);
    const QString lower = turkish().toLower(word);
    const QString upper = turkish().toUpper(word);
    QString capitalised = lower;
    if (!lower.isEmpty()) {
        // A letter stored as a surrogate pair takes two units, which must stay together.
        const qsizetype first = lower.front().isHighSurrogate() && lower.size() > 1 ? 2 : 1;
        // Letter for letter, as in most words, the first of the capitals will do.
        capitalised = (upper.size() == lower.size() ? upper.first(first)
                                                    : turkish().toUpper(lower.first(first))) +
                      lower.sliced(first);
    }
    QList<QByteArray> spellings;
    for (const QString& spelling : {lower, capitalised, upper}) {
        QByteArray bytes = spelling.toUtf8();
        // Forms may coincide: for "i" the capitalised and upper forms are both "İ", which is
        // listed once.
        if (bytes != headword && !spellings.contains(bytes))
            spellings.append(std::move(bytes));
    }
    return spellings;
}

bool isOtherSpelling(QByteArrayView word, QByteArrayView headword) {
    return word != headword && turkish().toLower(QString::fromUtf8(word)) ==
                                   turkish().toLower(QString::fromUtf8(headword));
}

} // namespace formats
