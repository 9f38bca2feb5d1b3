// A small real word table for the data-bound control and search window
// tests, made through the engine with the store's own schema.
#pragma once

#include "store/schema.h"
#include "support/activate.h"
#include "support/wordtable.h"

#include <QApplication>
#include <QList>
#include <QString>
#include <QTest>

namespace datafix {

struct Word {
    QString kelime;
    QString anlam1;
    QString anlam2;
};

using support::tableFile;

// Makes dir (if needed) and dir/lekvor_tablo.DB holding the words.
inline void makeTable(const QString& dir, const QList<Word>& words) {
    QList<support::Word> rows;
    for (const Word& w : words)
        rows.append({w.kelime, w.anlam1, w.anlam2});
    support::makeWordTable(tableFile(dir), rows);
}

// The words "w000", "w001", ... with meanings, for lists longer than a
// screenful.
inline QList<Word> numberedWords(int count) {
    QList<Word> out;
    for (int i = 0; i < count; ++i) {
        const QString k = QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
        out.append({k, k + QStringLiteral(" bir"), k + QStringLiteral(" iki")});
    }
    return out;
}

using support::activate;

} // namespace datafix
