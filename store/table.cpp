// The entry view's rows: the rowids of the word table in the view's order,
// read from the index as far as they are asked for, with the records
// themselves read as they are shown.
//
// Opening reads the first few rowids and counts nothing (the count is taken
// when first asked), so that it costs the same at ten million words as at
// two hundred; the rest of the order is
// read on from the last rowid read (by its key, never by an offset) when a
// row past it is asked for, and in slices of idle time until it is whole.

#include "backgroundread.h"
#include "dataset_p.h"
#include "recordlock.h"
#include "roworder.h"
#include "schema.h"

#include <QCache>
#include <QElapsedTimer>
#include <QTimer>
#include <limits>
#include <sqlite3.h>
#include <string>
#include <vector>

namespace store {
namespace {

const QString kConflict =
    QStringLiteral("Another program changed or deleted the word since it was read.");
const QString kDeleted = QStringLiteral("Another program deleted the word.");
// The data command refuses the same lines on import.
const QString kNoHeadword =
    QStringLiteral("A word needs a headword: a word without one could never be found.");

// The rowid of a counted row that was gone by the time it was read: no row
// has it, so it reads blank, as any row another program deleted does.
constexpr qint64 kNoRow = std::numeric_limits<qint64>::min();

// The order is read in steps that double from a screenful or so, and in
// slices of idle time.
constexpr qsizetype kFirstStep = 64;
constexpr qsizetype kLargestStep = 65536;
constexpr int kIdleSliceMs = 10;
// The idle reading starts once the program has shown its windows.
constexpr int kIdleStartMs = 500;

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

// The last count of a table, kept while the file stays as it was (no commit
// by another program, which moves data_version, and none of ours, which
// moves the connection's count of changes): "*" again, or the entry view
// opened again, need not count ten million words again.
struct CountMemo {
    std::weak_ptr<Database> db; // the same connection, while it lives
    QString table;
    qint64 version = -1;
    qint64 changes = -1;
    qsizetype count = 0;
};

CountMemo& countMemo() {
    static CountMemo memo;
    return memo;
}

std::pair<qint64, qint64> fileStamp(Database& db) {
    return {db.dataVersion(), db.totalChanges()};
}

// The count taken on a worker thread once the windows are shown, so that
// the first "*" or the entry window's opening finds it taken. One at a time.
struct CountAhead {
    std::weak_ptr<Database> db;
    QString table;
    std::shared_ptr<qint64> count;
    std::unique_ptr<BackgroundRead> read;
};

CountAhead& countAhead() {
    static CountAhead ahead;
    return ahead;
}

void countInBackground(const std::shared_ptr<Database>& db, const QString& table,
                       const QString& countSql) {
    const CountMemo& memo = countMemo();
    CountAhead& ahead = countAhead();
    const auto stamp = fileStamp(*db);
    if (memo.db.lock() == db && memo.table == table &&
        std::pair(memo.version, memo.changes) == stamp)
        return;
    if (ahead.read && ahead.db.lock() == db && ahead.table == table &&
        std::pair(ahead.read->dataVersion(), ahead.read->totalChanges()) == stamp)
        return;
    auto count = std::make_shared<qint64>(0);
    ahead.read.reset();
    try {
        ahead.read = std::make_unique<BackgroundRead>(*db, [count, countSql](Connection& worker) {
            Statement st = worker.prepare(countSql);
            *count = st.step() ? st.int64(0) : 0;
        });
    } catch (const std::exception&) {
        return; // no thread to be had: the view counts when asked
    }
    ahead.db = db;
    ahead.table = table;
    ahead.count = std::move(count);
}

// Waits for the count begun ahead, and keeps it when no commit came since it
// began: it is then the file's count now. False when there is none to take.
bool takeCountAhead(const std::shared_ptr<Database>& db, const QString& table) {
    CountAhead& ahead = countAhead();
    if (!ahead.read || ahead.db.lock() != db || ahead.table != table)
        return false;
    const std::unique_ptr<BackgroundRead> read = std::move(ahead.read);
    const auto begun = std::pair(read->dataVersion(), read->totalChanges());
    if (fileStamp(*db) != begun || !read->wait())
        return false;
    const auto stamp = fileStamp(*db);
    if (stamp != begun)
        return false;
    countMemo() = {db, table, stamp.first, stamp.second, qsizetype(*ahead.count)};
    return true;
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
        const QString key = sortKeySql();
        const QString order = orderBySql();
        countSql_ = QStringLiteral("SELECT count(*) FROM %1").arg(table_);
        // A blank headword has no key and comes first, by rowid.
        blankSql_ =
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 IS NULL ORDER BY rowid").arg(table_, key);
        firstSql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 IS NOT NULL ORDER BY %3 "
                                   "LIMIT ?1")
                        .arg(table_, key, order);
        // After the last row read: the rest of its key, then the keys above.
        sameKeySql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 = ?1 AND Kelime >= ?2 "
                                     "ORDER BY %3")
                          .arg(table_, key, order);
        afterSql_ =
            QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 > ?1 ORDER BY %3 LIMIT ?2")
                .arg(table_, key, order);
        // Every row before a jump's key, in one statement.
        belowFirstSql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 < ?1 ORDER BY %3")
                             .arg(table_, key, order);
        belowSql_ =
            QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 > ?1 AND %2 < ?2 ORDER BY %3")
                .arg(table_, key, order);
        QObject::connect(&ahead_, &QTimer::timeout, [this] { readAhead(); });
        reload();
    }

    // Counted when first asked: a grid not yet shown never asks.
    qsizetype count() const override {
        if (!counted_) {
            CountMemo& memo = countMemo();
            const auto [version, changes] = fileStamp(*db_);
            if ((memo.db.lock() != db_ || memo.table != table_ || memo.version != version ||
                 memo.changes != changes) &&
                !takeCountAhead(db_, table_)) {
                Statement st = db_->prepare(countSql_);
                memo = {db_, table_, version, changes, st.step() ? st.int64(0) : 0};
            }
            total_ = std::max(memo.count, ids_.size());
            counted_ = true;
        }
        return total_;
    }
    bool empty() const override { return ids_.size() == 0 && count() == 0; }
    qsizetype countAtLeast() const override { return counted_ ? total_ : ids_.size(); }

    QVariantList row(qsizetype pos) override {
        const qint64 id = idAt(pos);
        return cachedRow(cache_, id, fields.size(), [&] { return fetch(id); });
    }

    void reload() override {
        ids_.clear();
        last_ = SortPos{};
        blanksRead_ = false;
        ended_ = false;
        step_ = kFirstStep;
        cache_.clear();
        counted_ = false;
        countingAhead_ = false;
        total_ = 0;
        readFrom_ = fileStamp(*db_);
        readStep(false);
        if (!complete())
            ahead_.start(kIdleStartMs);
    }

    bool canModify() const override { return !db_->readOnly(); }

    void lock(qsizetype pos) override {
        const qint64 id = idAt(pos);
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
        const qint64 id = idAt(pos);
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
        uncount();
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
        const qint64 id = idAt(pos);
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
        uncount();
    }

    bool reloadRow(qsizetype pos) override {
        const qint64 id = idAt(pos);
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
                if (SortPos p = sortPos(idAt(at)); !p.gone)
                    return std::pair{at, p};
            }
            return std::pair{count(), SortPos{}};
        };
        const QByteArray prefix = sortKey(text);
        // The order is read on until it reaches the text's key; the first
        // word to begin with it is then among the rows read.
        readBelow(prefix);
        while (!complete() && (last_.null || last_.key < prefix))
            readStep(false);
        qsizetype lo = 0, hi = ids_.size();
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

    qint64 identity(qsizetype pos) const override {
        return pos < ids_.size() ? ids_.at(pos) : kNoRow;
    }

    qsizetype positionOf(qint64 id, qsizetype hint) const override {
        // After one record moved, the others stand within one row of where
        // they were.
        for (qsizetype at : {hint, hint - 1, hint + 1}) {
            if (at >= 0 && at < ids_.size() && ids_.at(at) == id)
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

    bool complete() const { return ended_ || (counted_ && ids_.size() >= total_); }

    // Our own writes change the count, once there is one.
    void uncount() {
        if (counted_)
            --total_;
    }

    // The rowid at pos, the order read on to it first.
    qint64 idAt(qsizetype pos) {
        while (pos >= ids_.size() && !complete())
            readStep(false);
        return pos < ids_.size() ? ids_.at(pos) : kNoRow;
    }

    // Reads the next step of the order, in the engine's order from the last
    // row read. Rows past the count taken at opening (another program's
    // since) are left for refresh(), except when beyond is set: then they
    // are read and counted, so that a row just written is found.
    void readStep(bool beyond) {
        if (!blanksRead_) {
            Statement st = db_->prepare(blankSql_);
            while ((beyond || !complete()) && st.step()) {
                const qint64 id = st.int64(0);
                take(id);
                last_ = SortPos{false, true, {}, {}, id};
            }
            blanksRead_ = true;
        }
        const qsizetype want = beyond || !counted_ ? step_ : std::min(step_, total_ - ids_.size());
        step_ = std::min(step_ * 2, kLargestStep);
        if (ended_ || want <= 0)
            return;
        qsizetype taken = readSameKey(want);
        if (taken == want)
            return;
        Statement st = db_->prepare(last_.null ? firstSql_ : afterSql_);
        int n = 1;
        if (!last_.null)
            st.bindText(n++, QByteArrayView(last_.key));
        st.bind(n, QVariant(qint64(want - taken)));
        while (st.step()) {
            take(st.int64(0));
            if (++taken == want) {
                // The next step goes on from here.
                const QString word = QString::fromUtf8(st.bytes(1));
                last_ = SortPos{false, false, sortKey(word), word.toUtf8(), st.int64(0)};
            }
        }
        if (taken < want) {
            ended_ = true;
            if (!counted_) {
                // Every row is read: that is the count, and the table's
                // while nothing was written since the reading began.
                total_ = ids_.size();
                counted_ = true;
                if (const auto [version, changes] = fileStamp(*db_);
                    version == readFrom_.first && changes == readFrom_.second)
                    countMemo() = {db_, table_, version, changes, total_};
            }
        }
    }

    // Words of the same key after the last one read: few, and all of them
    // up to want. Returns how many were read.
    qsizetype readSameKey(qsizetype want) {
        qsizetype taken = 0;
        if (last_.null)
            return taken;
        Statement st = db_->prepare(sameKeySql_);
        st.bindText(1, QByteArrayView(last_.key));
        st.bindText(2, QByteArrayView(last_.word));
        const SortPos from = last_;
        while (taken < want && st.step()) {
            const QByteArrayView word = st.bytes(1);
            const qint64 id = st.int64(0);
            if (word == QByteArrayView(from.word) && id <= from.rowid)
                continue;
            take(id);
            last_.word = word.toByteArray();
            last_.rowid = id;
            ++taken;
        }
        return taken;
    }

    // A jump's read-on: every row whose key sorts before prefix, stepped
    // through by one statement, as fast as the engine walks its index,
    // rather than in the idle reading's doubling steps.
    void readBelow(const QByteArray& prefix) {
        if (!blanksRead_)
            readStep(false);
        if (ended_ || complete() || (!last_.null && !(last_.key < prefix)))
            return;
        qsizetype left = counted_ ? total_ - ids_.size() : std::numeric_limits<qsizetype>::max();
        left -= readSameKey(left);
        if (left <= 0)
            return;
        Statement st = db_->prepare(last_.null ? belowFirstSql_ : belowSql_);
        int n = 1;
        if (!last_.null)
            st.bindText(n++, QByteArrayView(last_.key));
        st.bindText(n, QByteArrayView(prefix));
        qint64 lastId = kNoRow;
        std::string lastWord; // reused: no allocation a row
        while (left > 0 && st.step()) {
            lastId = st.int64(0);
            const QByteArrayView word = st.bytes(1);
            lastWord.assign(word.data(), size_t(word.size()));
            take(lastId);
            --left;
        }
        if (lastId == kNoRow)
            return;
        // The next step goes on from the last row read.
        const QString w = QString::fromUtf8(lastWord.data(), qsizetype(lastWord.size()));
        last_ = SortPos{false, false, sortKey(w), w.toUtf8(), lastId};
    }

    void take(qint64 id) {
        ids_.append(id);
        if (counted_ && ids_.size() > total_)
            total_ = ids_.size();
    }

    // Idle time: reads on for a slice, until the order is whole.
    void readAhead() {
        QElapsedTimer slice;
        slice.start();
        try {
            if (!counted_ && !countingAhead_) {
                countingAhead_ = true;
                countInBackground(db_, table_, countSql_);
            }
            while (!complete() && slice.elapsed() < kIdleSliceMs)
                readStep(false);
        } catch (const Error&) {
            // Busy or damaged: the rows are read when they are asked for,
            // and that read reports it.
        }
        if (complete())
            ahead_.stop();
        else if (ahead_.interval() != 0)
            ahead_.start(0);
    }

    // Puts a written row into the order where the engine would list it.
    qsizetype place(qint64 id) {
        const SortPos target = sortPos(id);
        if (counted_)
            ++total_;
        if (!complete() && last_ < target) {
            // Past the rows read: it comes when the order is read on to it.
            while (!ended_) {
                const qsizetype from = ids_.size();
                readStep(true);
                for (qsizetype at = from; at < ids_.size(); ++at) {
                    if (ids_.at(at) == id)
                        return at;
                }
            }
            ids_.append(id);
            return ids_.size() - 1;
        }
        qsizetype lo = 0, hi = ids_.size();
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
    QString rowSql_, wordSql_;
    QString countSql_, blankSql_, firstSql_, sameKeySql_, afterSql_, belowFirstSql_, belowSql_;
    int word_ = -1;
    RowOrder ids_;                // the first rows of the order, as far as read
    mutable qsizetype total_ = 0; // the rows counted: ids_ and those not read yet
    mutable bool counted_ = false;
    bool countingAhead_ = false;         // begun on a worker since reload()
    std::pair<qint64, qint64> readFrom_; // the file's stamp when the reading began
    SortPos last_;                       // where reading goes on from (null: from the start)
    bool blanksRead_ = false;
    bool ended_ = false; // the reading met the end of the table
    qsizetype step_ = kFirstStep;
    QTimer ahead_;
    mutable QCache<qint64, QVariantList> cache_{256};
    RecordLocks locks_;
    bool locked_ = false; // the lock of the row being edited is held
    qint64 lockedId_ = 0;
};

} // namespace

void countTableAhead(const QString& directory, const QString& table) {
    const QString quoted = quoteIdentifier(sqlTableName(table));
    countInBackground(Database::open(directory), quoted,
                      QStringLiteral("SELECT count(*) FROM %1").arg(quoted));
}

std::unique_ptr<RowSource> openTableRows(const QString& directory, const QString& table,
                                         const QString& index) {
    return std::make_unique<TableRows>(Database::open(directory), table, index);
}

} // namespace store
