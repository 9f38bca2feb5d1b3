#include "wordfile.h"

#include "store/error.h"
#include "store/schema.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <chrono>
#include <memory>
#include <sqlite3.h>

namespace bench {
namespace {

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE)
        throw store::Error(QString::fromUtf8(sqlite3_errmsg(db)));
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
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(temp).constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, CloseDb> db(raw);
    check(raw, rc);
    // A file nobody else sees yet: no journal, no syncing, and a cache
    // that holds the whole index while it grows in random order.
    check(raw, sqlite3_exec(raw,
                            "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; "
                            "PRAGMA locking_mode=EXCLUSIVE; PRAGMA cache_size=-524288",
                            nullptr, nullptr, nullptr));
    store::createWordTable(raw);
    // As the data command's import does: both indexes built in one pass
    // after the rows, which a ten-million-word table needs.
    store::dropMeaningIndex(raw);
    check(raw, sqlite3_exec(raw,
                            QStringLiteral("DROP INDEX %1")
                                .arg(QLatin1String(store::kIndexName))
                                .toUtf8()
                                .constData(),
                            nullptr, nullptr, nullptr));
    check(raw, sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("INSERT INTO %1 (Kelime, Anlam1, Anlam2) "
                                          "VALUES (?1, ?2, ?3)")
                               .arg(QLatin1String(store::kTableName))
                               .toUtf8();
    check(raw, sqlite3_prepare_v2(raw, sql.constData(), -1, &st, nullptr));
    std::unique_ptr<sqlite3_stmt, Finalize> insert(st);
    WordRecord r;
    qint64 words = 0;
    while (next(r)) {
        bindText(st, 1, r.kelime);
        bindText(st, 2, r.anlam1);
        bindText(st, 3, r.anlam2);
        check(raw, sqlite3_step(st));
        sqlite3_reset(st);
        ++words;
    }
    insert.reset();
    check(raw, sqlite3_exec(raw, store::createIndexSql().toUtf8().constData(), nullptr, nullptr,
                            nullptr));
    store::createMeaningIndex(raw);
    check(raw, sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr));
    db.reset();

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
