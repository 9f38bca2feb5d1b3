/*
 * Creates a word table file in a chosen index layout and fills it through one prepared insert.
 * Every engine error passes through a local check that throws store::Error with the file name in
 * front.
 */
#include "wordtable.h"

#include "rawdb.h"
#include "store/error.h"
#include "store/schema.h"

#include <QDir>
#include <QFileInfo>

namespace support {

QString tableFile(const QString& dir) {
    return dir + QLatin1Char('/') + QLatin1String(store::kTableFile);
}

void makeWordTable(const QString& file, const QList<Word>& words, Layout layout) {
    QDir().mkpath(QFileInfo(file).absolutePath());
    RawDb db(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    // An empty text means success, as RawDb::exec() and error() return it.
    const auto check = [&](const QString& error) {
        if (!error.isEmpty())
            throw store::Error(file + QStringLiteral(": ") + error);
    };
    check(db.error());
    if (layout == Layout::Ours) {
        store::createWordTable(db.handle());
    } else if (layout == Layout::Earlier) {
        check(db.exec(store::createTableSql()));
        for (const QString& sql : store::earlierIndexesSql())
            check(db.exec(sql));
    } else {
        check(db.exec(store::createTableSql()));
        if (layout == Layout::Shell)
            check(db.exec(QStringLiteral("CREATE INDEX sirala ON lekvor_tablo (Kelime COLLATE "
                                         "NOCASE)")));
    }
    // One transaction holds all the inserts, which spares a commit for each word. If a step
    // throws, closing the connection rolls the words back, but the table and indexes made above
    // stay.
    check(db.exec(QStringLiteral("BEGIN")));
    const RawStatement st =
        db.prepare(QStringLiteral("INSERT INTO lekvor_tablo (Kelime, Anlam1, Anlam2) "
                                  "VALUES (?1, ?2, ?3)"));
    if (!st)
        check(db.lastError());
    for (const Word& w : words) {
        bindValue(st.get(), 1, w.kelime);
        bindValue(st.get(), 2, w.anlam1);
        bindValue(st.get(), 3, w.anlam2);
        if (sqlite3_step(st.get()) != SQLITE_DONE)
            check(db.lastError());
        // A statement that has run must be reset before it takes new values; all three are bound
        // again, so none carries over.
        sqlite3_reset(st.get());
    }
    check(db.exec(QStringLiteral("COMMIT")));
}

} // namespace support
