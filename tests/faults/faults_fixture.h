// Word tables for the fault tests, and the way their meanings are written so
// that a record holding half of one write and half of another shows.
//
// Every write gives a word a new tag; both meanings carry it ("<tag> bir
// <word> ..." and "<tag> iki <word> ..."), and their length follows from the
// tag, so a record whose two meanings disagree, or whose meaning was cut
// short, is found by meaningsOf().
#pragma once

#include "store/schema.h"

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

namespace faults {

inline QString tableFile(const QString& dir) {
    return dir + QLatin1Char('/') + QLatin1String(store::kTableFile);
}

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

// A connection of another program: the bare engine, never making a file.
class Db {
public:
    explicit Db(const QString& file, int flags = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db_, flags, nullptr) != SQLITE_OK)
            error_ = QString::fromUtf8(db_ ? sqlite3_errmsg(db_) : "out of memory");
        else
            sqlite3_busy_timeout(db_, 5000);
    }
    ~Db() { sqlite3_close_v2(db_); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* handle() const { return db_; }
    QString error() const { return error_; }

    // Runs sql; "" when it went well, else the engine's text.
    QString exec(const QString& sql) {
        if (!error_.isEmpty())
            return error_;
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK)
            return {};
        const QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(db_));
        sqlite3_free(err);
        return message;
    }

    // The rows of a select, their columns joined by '|'; on failure one row
    // "error: <text>".
    QStringList rows(const QString& sql) {
        if (!error_.isEmpty())
            return {QStringLiteral("error: ") + error_};
        QStringList out;
        sqlite3_stmt* st = nullptr;
        int rc = sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr);
        while (rc == SQLITE_OK || rc == SQLITE_ROW) {
            if ((rc = sqlite3_step(st)) != SQLITE_ROW)
                break;
            QStringList columns;
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                    sqlite3_column_bytes(st, c));
            out << columns.join(QLatin1Char('|'));
        }
        if (rc != SQLITE_DONE)
            out = {QStringLiteral("error: ") + QString::fromUtf8(sqlite3_errmsg(db_))};
        sqlite3_finalize(st);
        return out;
    }

    // The word table as word -> "Anlam1|Anlam2".
    QMap<QString, QString> words() {
        QMap<QString, QString> out;
        for (const QString& row : rows(QStringLiteral(
                 "SELECT Kelime, Anlam1 || '|' || Anlam2 FROM lekvor_tablo ORDER BY rowid")))
            out.insert(row.section(QLatin1Char('|'), 0, 0), row.section(QLatin1Char('|'), 1));
        return out;
    }

private:
    sqlite3* db_ = nullptr;
    QString error_;
};

// Makes dir/lekvor_tablo.DB with the store's own schema and the words, each
// under tag "t0".
inline void makeTable(const QString& dir, const QStringList& words) {
    Db db(tableFile(dir), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    store::createWordTable(db.handle());
    db.exec(QStringLiteral("BEGIN"));
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db.handle(),
                       "INSERT INTO lekvor_tablo (Kelime, Anlam1, Anlam2) VALUES (?1, ?2, ?3)", -1,
                       &st, nullptr);
    for (const QString& w : words) {
        const QString values[3] = {w, meaning(w, QStringLiteral("t0"), 1),
                                   meaning(w, QStringLiteral("t0"), 2)};
        for (int i = 0; i < 3; ++i) {
            const QByteArray v = values[i].toUtf8();
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    db.exec(QStringLiteral("COMMIT"));
}

// "k000", "k001", ...
inline QStringList numberedWords(int count, const QString& prefix = QStringLiteral("k")) {
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    return out;
}

} // namespace faults
