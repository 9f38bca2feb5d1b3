#include "wordfile.h"

#include "store/error.h"
#include "store/schema.h"
#include "support/rawdb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace bench {
namespace {

void check(const QString& error) {
    if (!error.isEmpty())
        throw store::Error(error);
}

void bindText(sqlite3_stmt* st, int index, const std::string& text) {
    if (text.empty())
        sqlite3_bind_null(st, index);
    else
        sqlite3_bind_text64(st, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

} // namespace

WrittenTable writeWordTable(const QString& dir, const std::function<bool(WordRecord&)>& next) {
    const auto start = std::chrono::steady_clock::now();
    QDir().mkpath(dir);
    const QString path = QDir(dir).absoluteFilePath(QLatin1String(store::kTableFile));
    const QString temp = path + QStringLiteral(".new");
    QFile::remove(temp);
    qint64 words = 0;
    {
        const support::RawDb db(temp, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        check(db.error());
        // A file nobody else sees yet: no journal, no syncing, and a cache
        // that holds the whole index while it grows in random order.
        check(db.exec(QStringLiteral("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                                     "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-524288")));
        store::createWordTable(db.handle());
        // As the data command's import does: both indexes built in one pass
        // after the rows, which a ten-million-word table needs.
        store::dropMeaningIndex(db.handle());
        check(db.exec(QStringLiteral("DROP INDEX %1").arg(QLatin1String(store::kIndexName))));
        check(db.exec(QStringLiteral("BEGIN")));
        {
            const support::RawStatement insert =
                db.prepare(QStringLiteral("INSERT INTO %1 (Kelime, Anlam1, Anlam2) "
                                          "VALUES (?1, ?2, ?3)")
                               .arg(QLatin1String(store::kTableName)));
            if (!insert)
                check(db.lastError());
            WordRecord r;
            while (next(r)) {
                bindText(insert.get(), 1, r.kelime);
                bindText(insert.get(), 2, r.anlam1);
                bindText(insert.get(), 3, r.anlam2);
                if (sqlite3_step(insert.get()) != SQLITE_DONE)
                    check(db.lastError());
                sqlite3_reset(insert.get());
                ++words;
            }
        }
        check(db.exec(store::createIndexSql()));
        store::createMeaningIndex(db.handle());
        check(db.exec(QStringLiteral("COMMIT")));
    }

    QFile::remove(path);
    if (!QFile::rename(temp, path))
        throw store::Error(QStringLiteral("cannot rename %1 to %2").arg(temp, path));
    WrittenTable t;
    t.words = words;
    t.bytes = QFileInfo(path).size();
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
}

} // namespace bench
