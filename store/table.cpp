// The entry view's rows: every rowid of the word table in the view's order,
// with the records themselves read as they are shown.

#include "dataset_p.h"
#include "recordlock.h"
#include "roworder.h"
#include "schema.h"

#include <QCache>
#include <sqlite3.h>
#include <vector>

namespace store {
namespace {

const QString kConflict =
    QStringLiteral("Another program changed or deleted the word since it was read.");
const QString kDeleted = QStringLiteral("Another program deleted the word.");
// The data command refuses the same lines on import.
const QString kNoHeadword =
    QStringLiteral("A word needs a headword: a word without one could never be found.");

// A row's place in the order, as the engine compares it: NULL words first,
// then key, word and rowid byte by byte.
struct SortPos {
    bool gone = true; // no such row (another program deleted it)
    bool null = true;
    QByteArray key;
    QByteArray word;
    qint64 rowid = 0;
};

bool operator<(const SortPos& a, const SortPos& b) {
    if (a.null != b.null)
        return a.null;
    if (!a.null) {
        if (const int c = a.key.compare(b.key))
            return c < 0;
        if (const int c = a.word.compare(b.word))
            return c < 0;
    }
    return a.rowid < b.rowid;
}

QString sqlTableName(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) ? fileName.chopped(3)
                                                                        : fileName;
}

class TableRows final : public RowSource {
public:
    TableRows(std::shared_ptr<Database> db, const QString& fileName, const QString& index)
        : db_(std::move(db)), locks_(db_->filePath()) {
        const QString name = sqlTableName(fileName);
        {
            Statement st = db_->prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type "
                                                       "= 'table' AND name = ?1 COLLATE NOCASE"));
            st.bind(1, name);
            if (!st.step())
                throw db_->error(QStringLiteral("no such table: %1").arg(name));
        }
        if (!index.isEmpty()) {
            Statement st = db_->prepare(
                QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?1 "
                               "COLLATE NOCASE AND tbl_name = ?2 COLLATE NOCASE"));
            st.bind(1, index);
            st.bind(2, name);
            if (!st.step())
                throw db_->error(QStringLiteral("no such index: %1").arg(index));
        }
        QStringList quoted;
        {
            Statement st =
                db_->prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
            st.bind(1, name);
            while (st.step()) {
                const QString field = st.value(0).toString();
                if (field.compare(QLatin1String("Kelime"), Qt::CaseInsensitive) == 0)
                    word_ = int(fields.size());
                fields << field;
                sizes << declaredSize(st.value(1).toString());
                quoted << quoteIdentifier(field);
            }
        }
        if (word_ < 0)
            throw db_->error(QStringLiteral("no such column: Kelime"));

        table_ = quoteIdentifier(name);
        quotedFields_ = quoted;
        rowSql_ = QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                      .arg(quoted.join(QLatin1String(", ")), table_);
        wordSql_ = QStringLiteral("SELECT Kelime FROM %1 WHERE rowid = ?1").arg(table_);
        orderSql_ = QStringLiteral("SELECT rowid FROM %1 ORDER BY %2").arg(table_, orderBySql());
        reload();
    }

    qsizetype count() const override { return ids_.size(); }

    QVariantList row(qsizetype pos) override {
        const qint64 id = ids_.at(pos);
        return cachedRow(cache_, id, fields.size(), [&] { return fetch(id); });
    }

    void reload() override {
        ids_.clear();
        Statement st = db_->prepare(orderSql_);
        while (st.step())
            ids_.append(st.int64(0));
        cache_.clear();
    }

    bool canModify() const override { return !db_->readOnly(); }

    void lock(qsizetype pos) override {
        const qint64 id = ids_.at(pos);
        if (locked_ && lockedId_ == id)
            return;
        unlock();
        locks_.lock(id);
        locked_ = true;
        lockedId_ = id;
    }

    void unlock() override {
        if (locked_)
            locks_.unlock(lockedId_);
        locked_ = false;
    }

    QVariantList reread(qsizetype pos) override {
        if (!reloadRow(pos))
            throw GoneError(db_->error(kDeleted).message());
        return row(pos);
    }

    qsizetype update(qsizetype pos, const QVariantList& original, const QVariantList& values,
                     const QList<bool>& dirty) override {
        if (dirty[word_])
            checkHeadword(values);
        const qint64 id = ids_.at(pos);
        QStringList set, same;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (dirty[i])
                set << quotedFields_[i] + QStringLiteral(" = ?");
            same << quotedFields_[i] + QStringLiteral(" IS ?");
        }
        // Written only if the row still holds what was read: no lost update.
        Statement st = db_->prepare(
            QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ? AND %3")
                .arg(table_, set.join(QLatin1String(", ")), same.join(QLatin1String(" AND "))));
        int n = 0;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (dirty[i])
                st.bind(++n, values[i]);
        }
        st.bind(++n, id);
        for (const QVariant& v : original)
            st.bind(++n, v);
        db_->aboutToWrite(id);
        st.step();
        if (sqlite3_changes(db_->handle()) == 0)
            throw ConflictError(db_->error(kConflict).message());
        cache_.remove(id);
        ids_.erase(pos);
        return place(id);
    }

    qsizetype insert(const QVariantList& values, const QList<bool>& dirty) override {
        checkHeadword(values);
        QStringList columns, marks;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (dirty[i]) {
                columns << quotedFields_[i];
                marks << QStringLiteral("?");
            }
        }
        Statement st = db_->prepare(
            columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
                              : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table_, columns.join(QLatin1String(", ")),
                                         marks.join(QLatin1String(", "))));
        int n = 0;
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (dirty[i])
                st.bind(++n, values[i]);
        }
        st.step();
        return place(sqlite3_last_insert_rowid(db_->handle()));
    }

    // Words already stored without a headword (a file made elsewhere) are
    // still shown, and their meanings may still be changed.
    void checkHeadword(const QVariantList& values) const {
        if (valueText(values.value(word_)).trimmed().isEmpty())
            throw Error(kNoHeadword);
    }

    void remove(qsizetype pos) override {
        const qint64 id = ids_.at(pos);
        // Held for the delete: no other program is editing the word.
        const bool held = locked_ && lockedId_ == id;
        if (!held)
            locks_.lock(id);
        try {
            Statement st =
                db_->prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(table_));
            st.bind(1, id);
            db_->aboutToWrite(id);
            st.step(); // a row already gone deletes nothing, and that is fine
        } catch (...) {
            if (!held)
                locks_.unlock(id);
            throw;
        }
        locks_.unlock(id);
        if (held)
            locked_ = false;
        cache_.remove(id);
        ids_.erase(pos);
    }

    bool reloadRow(qsizetype pos) override {
        const qint64 id = ids_.at(pos);
        cache_.remove(id);
        QVariantList values = fetch(id);
        if (values.isEmpty())
            return false;
        cache_.insert(id, new QVariantList(values));
        return true;
    }

    qsizetype find(int field, const QString& text) override {
        if (field != word_)
            return RowSource::find(field, text);
        // The rows are in key order, so the first word that begins with the
        // text is the first whose key is not below the text's key.
        // A row another program deleted since the rowids were read stands
        // for the next row still there, which keeps the order to search.
        const auto present = [&](qsizetype at) {
            for (; at < count(); ++at) {
                if (SortPos p = sortPos(ids_.at(at)); !p.gone)
                    return std::pair{at, p};
            }
            return std::pair{count(), SortPos{}};
        };
        const QByteArray prefix = sortKey(text);
        qsizetype lo = 0, hi = count();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            const auto [at, p] = present(mid);
            if (at < count() && (p.null || p.key < prefix))
                lo = at + 1;
            else
                hi = mid;
        }
        if (const auto [at, p] = present(lo);
            at < count() && !p.null && keyHasPrefix(p.key, prefix))
            return at;
        return -1;
    }

    qint64 identity(qsizetype pos) const override { return ids_.at(pos); }

    qsizetype positionOf(qint64 id, qsizetype hint) const override {
        // After one record moved, the others stand within one row of where
        // they were.
        for (qsizetype at : {hint, hint - 1, hint + 1}) {
            if (at >= 0 && at < count() && ids_.at(at) == id)
                return at;
        }
        return ids_.find(id);
    }

private:
    QVariantList fetch(qint64 id) const {
        Statement st = db_->prepare(rowSql_);
        st.bind(1, id);
        QVariantList values;
        if (st.step()) {
            for (int c = 0; c < st.columnCount(); ++c)
                values << st.value(c);
        }
        return values;
    }

    SortPos sortPos(qint64 id) const {
        Statement st = db_->prepare(wordSql_);
        st.bind(1, id);
        SortPos p;
        p.rowid = id;
        if (st.step()) {
            p.gone = false;
            const QVariant v = st.value(0);
            if (!v.isNull()) {
                const QString w = v.toString();
                p.null = false;
                p.key = sortKey(w);
                p.word = w.toUtf8();
            }
        }
        return p;
    }

    // Puts a written row into the order where the engine would list it.
    qsizetype place(qint64 id) {
        const SortPos target = sortPos(id);
        qsizetype lo = 0, hi = count();
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (sortPos(ids_.at(mid)) < target)
                lo = mid + 1;
            else
                hi = mid;
        }
        ids_.insert(lo, id);
        return lo;
    }

    std::shared_ptr<Database> db_;
    QString table_;
    QStringList quotedFields_;
    QString rowSql_, wordSql_, orderSql_;
    int word_ = -1;
    RowOrder ids_;
    mutable QCache<qint64, QVariantList> cache_{256};
    RecordLocks locks_;
    bool locked_ = false; // the lock of the row being edited is held
    qint64 lockedId_ = 0;
};

} // namespace

std::unique_ptr<RowSource> openTableRows(const QString& directory, const QString& table,
                                         const QString& index) {
    return std::make_unique<TableRows>(Database::open(directory), table, index);
}

} // namespace store
