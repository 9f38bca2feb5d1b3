// Word tables for the store tests, made straight through the engine in a
// temporary directory, and a second connection playing "another program".
#pragma once

#include "store/schema.h"
#include "store/textrules.h"

#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QVariant>
#include <linux/capability.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fixture {

struct Word {
    QVariant kelime; // a null QVariant stores NULL
    QString anlam1;
    QString anlam2;
};

enum class Index {
    Ours,  // store::createWordTable: sirala on the sort key
    Shell, // what the stock sqlite3 shell would make: sirala on Kelime COLLATE NOCASE
    None,  // the table without sirala
    // sirala and the meaning index as the version before circumflex
    // folding made them
    Earlier,
};

// A connection of "another program": the bare engine with our text rules.
class Other {
public:
    explicit Other(const QString& file) {
        if (sqlite3_open_v2(file.toUtf8().constData(), &db_,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(file));
        store::registerTextRules(db_);
    }
    ~Other() { sqlite3_close_v2(db_); }
    Other(const Other&) = delete;
    Other& operator=(const Other&) = delete;

    sqlite3* db() const { return db_; }

    void exec(const QString& sql) const {
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
            const QString message = QString::fromUtf8(err);
            sqlite3_free(err);
            qFatal("%s: %s", qPrintable(sql), qPrintable(message));
        }
    }

    // Runs sql with text parameters ?1, ?2, ...; gives the first column of
    // every row as text.
    QStringList column(const QString& sql, const QStringList& args = {}) const {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s: %s", qPrintable(sql), sqlite3_errmsg(db_));
        for (int i = 0; i < args.size(); ++i) {
            const QByteArray a = args[i].toUtf8();
            sqlite3_bind_text(st, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        }
        QStringList out;
        while (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out << (t ? QString::fromUtf8(t) : QStringLiteral("<null>"));
        }
        sqlite3_finalize(st);
        return out;
    }

    void insert(const Word& w) const {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, "INSERT INTO lekvor_tablo (Kelime, Anlam1, Anlam2) VALUES (?,?,?)",
                           -1, &st, nullptr);
        if (!w.kelime.isNull()) {
            const QByteArray k = w.kelime.toString().toUtf8();
            sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        }
        const QByteArray a1 = w.anlam1.toUtf8(), a2 = w.anlam2.toUtf8();
        sqlite3_bind_text(st, 2, a1.constData(), int(a1.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, a2.constData(), int(a2.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("insert: %s", sqlite3_errmsg(db_));
        sqlite3_finalize(st);
    }

private:
    sqlite3* db_ = nullptr;
};

inline QString tableFile(const QString& dir) {
    return dir + QLatin1Char('/') + QLatin1String(store::kTableFile);
}

// Makes <dir>/lekvor_tablo.DB holding the words, in the order given.
inline void makeTable(const QString& dir, const QList<Word>& words, Index index = Index::Ours) {
    Other o(tableFile(dir));
    if (index == Index::Ours) {
        store::createWordTable(o.db());
    } else if (index == Index::Earlier) {
        o.exec(store::createTableSql());
        for (const QString& sql : store::earlierIndexesSql())
            o.exec(sql);
    } else {
        o.exec(store::createTableSql());
        if (index == Index::Shell)
            o.exec(QStringLiteral("CREATE INDEX sirala ON lekvor_tablo (Kelime COLLATE NOCASE)"));
    }
    o.exec(QStringLiteral("BEGIN"));
    for (const Word& w : words)
        o.insert(w);
    o.exec(QStringLiteral("COMMIT"));
}

inline QList<Word> wordsOf(const QStringList& kelimeler) {
    QList<Word> out;
    for (const QString& k : kelimeler)
        out.append({k, k + QStringLiteral(" 1"), k + QStringLiteral(" 2")});
    return out;
}

// Root may write any file; this takes that power away from the thread while
// it lives, so a read-only file is read-only for the test too.
class WithoutFileOverride {
public:
    WithoutFileOverride() {
        if (syscall(SYS_capget, &header_, saved_) != 0)
            return;
        __user_cap_data_struct reduced[2] = {saved_[0], saved_[1]};
        reduced[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
        active_ = syscall(SYS_capset, &header_, reduced) == 0;
    }
    ~WithoutFileOverride() {
        if (active_)
            syscall(SYS_capset, &header_, saved_);
    }
    WithoutFileOverride(const WithoutFileOverride&) = delete;
    WithoutFileOverride& operator=(const WithoutFileOverride&) = delete;

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2] = {};
    bool active_ = false;
};

} // namespace fixture
