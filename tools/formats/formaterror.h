// The failure of the dictionary format readers and writers: a message that
// names the file and, where there is one, the entry. A kind of its own, as
// the import tells a damaged dictionary from a failure of the word table.
#pragma once

#include "store/error.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace formats {

class Error : public store::Error {
public:
    using store::Error::Error;
};

// A word as an error names it: quoted, and cut at 80 bytes.
inline QString quoted(QByteArrayView word) {
    return QStringLiteral("\"%1\"").arg(
        QString::fromUtf8(word.first(qMin<qsizetype>(word.size(), 80))));
}

// What keeps words from being written in a format, gathered over the whole
// table so that one error names the first twenty and nothing is written.
class WordFaults {
public:
    void add(QByteArrayView word, const QString& fault) {
        if (++count_ <= kNamed)
            lines_ << QStringLiteral("  word %1: %2").arg(quoted(word), fault);
    }
    void throwIfAny(const QString& path, const QString& format) const {
        if (count_ == 0)
            return;
        throw Error(QStringLiteral("%1: %2 words cannot be written as %3; nothing written:\n%4%5")
                        .arg(path)
                        .arg(count_)
                        .arg(format, lines_.join(QLatin1Char('\n')),
                             count_ > kNamed ? QStringLiteral("\n  ...") : QString()));
    }

private:
    static constexpr qsizetype kNamed = 20;
    QStringList lines_;
    qsizetype count_ = 0;
};

} // namespace formats
