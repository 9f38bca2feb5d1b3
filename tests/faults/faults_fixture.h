// Word tables for the fault tests, and the way their meanings are written so
// that a record holding half of one write and half of another shows.
//
// Every write gives a word a new tag; both meanings carry it ("<tag> bir
// <word> ..." and "<tag> iki <word> ..."), and their length follows from the
// tag, so a record whose two meanings disagree, or whose meaning was cut
// short, is found by meaningsOf().
#pragma once

#include "store/schema.h"
#include "support/rawdb.h"
#include "support/wordtable.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

namespace faults {

using support::tableFile;

// Meaning 1 or 2 of a word written under a tag. Some are long enough to
// spill onto pages of their own.
inline QString meaning(const QString& word, const QString& tag, int which) {
    const QString head =
        QStringLiteral("%1 %2 %3 ağaç İı;")
            .arg(tag, which == 1 ? QStringLiteral("bir") : QStringLiteral("iki"), word);
    const uint spread = qHash(tag) % 97;
    const int repeats = spread < 10 ? 300 + int(spread) * 40 : int(spread % 7);
    return head + QStringLiteral(" çok uzun anlam").repeated(repeats);
}

// The tag a record's meanings were written under, or "" when the two
// meanings are not one write's pair for this word.
inline QString tagOf(const QString& word, const QString& anlam1, const QString& anlam2) {
    const QString tag = anlam1.section(QLatin1Char(' '), 0, 0);
    if (tag.isEmpty() || anlam1 != meaning(word, tag, 1) || anlam2 != meaning(word, tag, 2))
        return {};
    return tag;
}

// A connection of another program: the bare engine, never making a file
// unless told to, and waiting longer than the program for a lock.
class Db : public support::RawDb {
public:
    explicit Db(const QString& file, int flags = SQLITE_OPEN_READWRITE)
        : RawDb(file, flags, 5000) {}

    // The word table as word -> "Anlam1|Anlam2".
    QMap<QString, QString> words() const {
        QMap<QString, QString> out;
        for (const QString& row : rows(QStringLiteral(
                 "SELECT Kelime, Anlam1 || '|' || Anlam2 FROM lekvor_tablo ORDER BY rowid")))
            out.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
        return out;
    }
};

// Makes dir/lekvor_tablo.DB with the store's own schema and the words, each
// under tag "t0".
inline void makeTable(const QString& dir, const QStringList& words) {
    QList<support::Word> rows;
    for (const QString& w : words)
        rows.append({w, meaning(w, QStringLiteral("t0"), 1), meaning(w, QStringLiteral("t0"), 2)});
    support::makeWordTable(tableFile(dir), rows);
}

// "k000", "k001", ...
inline QStringList numberedWords(int count, const QString& prefix = QStringLiteral("k")) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    return out;
}

} // namespace faults
