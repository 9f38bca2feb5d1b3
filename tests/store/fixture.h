// Word tables for the store tests, made straight through the engine in a
// temporary directory, and a second connection playing "another program".
#pragma once

#include "store/error.h"
#include "store/schema.h"
#include "store/textrules.h"
#include "support/rawdb.h"
#include "support/wordtable.h"

#include <QList>
#include <QString>
#include <QTest>
#include <QVariant>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace fixture {

struct Word {
    QVariant kelime; // a null QVariant stores NULL
    QString anlam1;
    QString anlam2;
};

using Index = support::Layout;
using support::tableFile;

// A connection of "another program": the bare engine with our text rules,
// failing the test on any error.
class Other : public support::RawDb {
public:
    explicit Other(const QString& file)
        : RawDb(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0) {
        if (!error().isEmpty())
            qFatal("cannot open %s", qPrintable(file));
        store::registerTextRules(handle());
    }

    sqlite3* db() const { return handle(); }

    void exec(const QString& sql) const {
        if (const QString message = RawDb::exec(sql); !message.isEmpty())
            qFatal("%s: %s", qPrintable(sql), qPrintable(message));
    }

    // Runs sql with text parameters ?1, ?2, ...; gives the first column of
    // every row as text.
    QStringList column(const QString& sql, const QStringList& args = {}) const {
        const QStringList out =
            rows(sql, QVariantList(args.cbegin(), args.cend()), QStringLiteral("<null>"));
        if (out.size() == 1 && out.first().startsWith(QLatin1String("error: ")))
            qFatal("%s: %s", qPrintable(sql), qPrintable(out.first()));
        return out;
    }

    void insert(const Word& w) const {
        const QString failed = rows(QStringLiteral("INSERT INTO lekvor_tablo (Kelime, Anlam1, "
                                                   "Anlam2) VALUES (?,?,?)"),
                                    {w.kelime, w.anlam1, w.anlam2})
                                   .value(0);
        if (!failed.isEmpty())
            qFatal("insert: %s", qPrintable(failed));
    }
};

// The message of the store error f throws, prefixed with its kind, or "no
// error".
template <typename F> QString failure(F f) {
    try {
        f();
    } catch (const store::BusyError& e) {
        return QStringLiteral("busy: ") + e.message();
    } catch (const store::LockError& e) {
        return QStringLiteral("locked: ") + e.message();
    } catch (const store::ConflictError& e) {
        return QStringLiteral("conflict: ") + e.message();
    } catch (const store::DatasetError& e) {
        return QStringLiteral("dataset: ") + e.message();
    } catch (const store::Error& e) {
        return QStringLiteral("error: ") + e.message();
    }
    return QStringLiteral("no error");
}

// Makes <dir>/lekvor_tablo.DB holding the words, in the order given.
inline void makeTable(const QString& dir, const QList<Word>& words, Index index = Index::Ours) {
    QList<support::Word> rows;
    for (const Word& w : words)
        rows.append({w.kelime, w.anlam1, w.anlam2});
    support::makeWordTable(tableFile(dir), rows, index);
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
