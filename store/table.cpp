// The entry view's rows: the rowids of the word table in the view's order,
// read from the index as far as they are asked for, with the records
// themselves read as they are shown.
//
// Opening reads the first few rowids and counts nothing (the count is taken
// when first asked), so that it costs the same at ten million words as at
// two hundred; the rest of the order is
// read on from the last rowid read (by its key, never by an offset) when a
// row past it is asked for, and in slices of idle time until it is whole.
// A jump or a write far past the rows read reads a second run of rows around
// its word instead, placed by the engine's count of the keys before it; the
// rows between are read as asked, from either side, and the two runs join
// when they meet. Once the idle reading begins, the whole order is also read
// on a worker thread, and taken up when it is done, if the file is still as
// it was when the worker began.

#include "backgroundread.h"
#include "dataset_p.h"
#include "recordlock.h"
#include "roworder.h"
#include "schema.h"

#include <QCache>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <limits>
#include <map>
#include <optional>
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
// A slice of idle time is short, and read in small steps so that it ends on
// time: a keystroke during the reading waits no longer than one slice.
constexpr int kIdleSliceMs = 4;
constexpr qsizetype kIdleStep = 4096;
// The idle reading starts once the program has shown its windows.
constexpr int kIdleStartMs = 500;
// A jump far past the rows read reads a screenful or so each side of its word.
constexpr qsizetype kAround = 64;
// Headwords read by evenly spread rowids, to guess which of two counts is
// the shorter and whether reading on costs less than counting; each is a
// place counted on the way when a count passes it.
constexpr int kSamples = 256;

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

// Where a jump's words begin: before every row of the key.
SortPos keyStart(const QByteArray& key) {
    return SortPos{false, false, key, {}, kNoRow};
}

// A run of the order read around a jump's word, away from the rows read
// from the start. The rows before the word are kept backwards, so that
// reading further back only appends.
struct Run {
    RowOrder back; // back.at(0) is the row just before ahead's first
    RowOrder ahead;
    qsizetype start = 0; // the position of its first row
    SortPos first;       // reading back goes on before this
    SortPos last;        // and reading on after this
    bool ended = false;  // the reading on met the end of the table
    bool begun = false;  // only blank headwords come before it
    qsizetype backStep = kAround;
    qsizetype step = kAround;

    qsizetype size() const { return back.size() + ahead.size(); }
    qsizetype end() const { return start + size(); }
    bool holds(qsizetype pos) const { return pos >= start && pos < end(); }
    qint64 at(qsizetype i) const {
        return i < back.size() ? back.at(back.size() - 1 - i) : ahead.at(i - back.size());
    }
    void insert(qsizetype i, qint64 id) {
        if (i < back.size())
            back.insert(back.size() - i, id);
        else
            ahead.insert(i - back.size(), id);
    }
    void erase(qsizetype i) {
        if (i < back.size())
            back.erase(back.size() - 1 - i);
        else
            ahead.erase(i - back.size());
    }
    qsizetype find(qint64 id) const {
        if (const qsizetype i = ahead.find(id); i >= 0)
            return back.size() + i;
        const qsizetype i = back.find(id);
        return i < 0 ? -1 : back.size() - 1 - i;
    }
    // Is the first row not below p among its rows (or right after them)?
    bool covers(const SortPos& p) const { return (begun || first < p) && (ended || !(last < p)); }
};

// The statements that read the order on from a row: the view's, on the
// main connection, and a worker's reading the whole order ahead, on its own.
struct OrderReads {
    QString blankSql, firstSql, sameKeySql, afterSql;

    // Reads up to want rows after from, blank headwords aside (they come
    // first and are read apart), handing each rowid to put; from moves on
    // to the last one. Returns how many: fewer at the end of the table.
    template <class Put>
    qsizetype readOn(Connection& c, SortPos& from, qsizetype want, Put put) const {
        qsizetype taken = readSameKey(c, from, want, put);
        if (taken == want)
            return taken;
        const QByteArray key = from.key;
        Statement st = c.prepare(from.null ? firstSql : afterSql);
        int n = 1;
        if (!from.null)
            st.bindText(n++, QByteArrayView(key));
        st.bind(n, QVariant(qint64(want - taken)));
        taken += stepRows(st, from, put);
        return taken;
    }

    // Words of the same key after from: few, and all of them up to want.
    template <class Put>
    qsizetype readSameKey(Connection& c, SortPos& from, qsizetype want, Put put) const {
        qsizetype taken = 0;
        if (from.null)
            return taken;
        const SortPos at = from; // bound as it was
        Statement st = c.prepare(sameKeySql);
        st.bindText(1, QByteArrayView(at.key));
        st.bindText(2, QByteArrayView(at.word));
        while (taken < want && st.step()) {
            const QByteArrayView word = st.bytes(1);
            const qint64 id = st.int64(0);
            if (word == QByteArrayView(at.word) && id <= at.rowid)
                continue;
            put(id);
            from.word = word.toByteArray();
            from.rowid = id;
            ++taken;
        }
        return taken;
    }

    // Steps through rowid, word rows, from moved to the last.
    template <class Put> static qsizetype stepRows(Statement& st, SortPos& from, Put put) {
        qsizetype taken = 0;
        qint64 lastId = kNoRow;
        std::string lastWord; // reused: no allocation a row
        while (st.step()) {
            lastId = st.int64(0);
            const QByteArrayView word = st.bytes(1);
            lastWord.assign(word.data(), size_t(word.size()));
            put(lastId);
            ++taken;
        }
        if (lastId != kNoRow) {
            const QString w = QString::fromUtf8(lastWord.data(), qsizetype(lastWord.size()));
            from = SortPos{false, false, sortKey(w), w.toUtf8(), lastId};
        }
        return taken;
    }
};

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

// The places a table's rows were counted to (a key, and the rows before
// every row of it) and its sampled keys, kept as the count is: the entry
// view opened again on the same file counts no place twice.
struct PlaceMemo {
    std::weak_ptr<Database> db;
    QString table;
    qint64 version = -1;
    qint64 changes = -1;
    std::map<QByteArray, qsizetype> anchors;
    std::vector<QByteArray> samples;
    bool sampled = false;
};

PlaceMemo& placeMemo() {
    static PlaceMemo memo;
    return memo;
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

int& ordersTakenAhead() {
    static int taken = 0;
    return taken;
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
        // Back from a row: the rest of its key, then the keys below, the
        // index walked backwards.
        const QString back = key + QStringLiteral(" DESC, Kelime DESC, rowid DESC");
        sameKeyBackSql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 = ?1 AND Kelime "
                                         "<= ?2 ORDER BY %3")
                              .arg(table_, key, back);
        beforeSql_ =
            QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 < ?1 ORDER BY %3 LIMIT ?2")
                .arg(table_, key, back);
        // A run's place: the engine's count of the keys before it, over the
        // index, from whichever known place is the nearer.
        blanksCountSql_ =
            QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL").arg(table_, key);
        rangeCountSql_ =
            QStringLiteral("SELECT count(*) FROM %1 WHERE %2 >= ?1 AND %2 < ?2").arg(table_, key);
        tailCountSql_ = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 >= ?1").arg(table_, key);
        sameKeyCountSql_ = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?1 AND (Kelime < ?2 "
                                          "OR (Kelime = ?2 AND rowid < ?3))")
                               .arg(table_, key);
        // Each its own statement: the engine reads one end of the table for a
        // lone min() or max(), and the whole table for both.
        rowidsSql_ =
            QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)")
                .arg(table_);
        sampleSql_ =
            QStringLiteral("SELECT Kelime FROM %1 WHERE rowid >= ?1 ORDER BY rowid LIMIT 1")
                .arg(table_);
        reads_ = {blankSql_, firstSql_, sameKeySql_, afterSql_};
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
            total_ = std::max(memo.count, known());
            counted_ = true;
        }
        return total_;
    }
    bool empty() const override { return ids_.size() == 0 && count() == 0; }
    qsizetype countAtLeast() const override { return counted_ ? total_ : known(); }

    QVariantList row(qsizetype pos) override {
        const qint64 id = idAt(pos);
        return cachedRow(cache_, id, fields.size(), [&] { return fetch(id); });
    }

    void reload() override {
        ids_.clear();
        run_.reset();
        const PlaceMemo& places = placeMemo();
        const auto [version, changes] = fileStamp(*db_);
        const bool same = places.db.lock() == db_ && places.table == table_ &&
                          places.version == version && places.changes == changes;
        anchors_ = same ? places.anchors : std::map<QByteArray, qsizetype>{};
        samples_ = same ? places.samples : std::vector<QByteArray>{};
        sampled_ = same && places.sampled;
        last_ = SortPos{};
        blanksRead_ = false;
        ended_ = false;
        step_ = kFirstStep;
        cache_.clear();
        counted_ = false;
        countingAhead_ = false;
        total_ = 0;
        readFrom_ = fileStamp(*db_);
        // A worker begun while the file was as it is now still reads its order.
        if (orderAhead_ && std::pair(orderAhead_->read->dataVersion(),
                                     orderAhead_->read->totalChanges()) != readFrom_)
            orderAhead_.reset();
        orderWanted_ = !orderAhead_;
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
        dropOrderAhead();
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
        forget(pos, rowPos(original.value(word_), id));
        return place(id);
    }

    qsizetype insert(const QVariantList& values, const QList<bool>& dirty) override {
        checkHeadword(values);
        dropOrderAhead();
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
        const SortPos was = sortPos(id);
        dropOrderAhead();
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
        forget(pos, was);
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
        auto [lo, hi] = rowsAround(keyStart(prefix));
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
        if (pos >= 0 && pos < ids_.size())
            return ids_.at(pos);
        return run_ && run_->holds(pos) ? run_->at(pos - run_->start) : kNoRow;
    }

    qsizetype positionOf(qint64 id, qsizetype hint) const override {
        // After one record moved, the others stand within one row of where
        // they were.
        for (qsizetype at : {hint, hint - 1, hint + 1}) {
            if (identity(at) == id)
                return at;
        }
        if (const qsizetype at = ids_.find(id); at >= 0 || !run_)
            return at;
        const qsizetype at = run_->find(id);
        return at < 0 ? -1 : run_->start + at;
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

    // The rows known to stand before the end: those read, up to the run's end.
    qsizetype known() const { return run_ ? run_->end() : ids_.size(); }

    // The order's position of the first row not below p, once read: past
    // the first rows when they do not reach it, a run is read around it, or
    // the first rows are read on to it when that costs less. Returns the
    // positions among which it is, or right after which.
    std::pair<qsizetype, qsizetype> rowsAround(const SortPos& p) {
        takeOrderAhead();
        if (!blanksRead_)
            readStep(false);
        const auto reached = [&] { return complete() || !(last_ < p); };
        if (!reached()) {
            if (!(run_ && run_->covers(p)) && far(p))
                settle(p);
            if (run_ && run_->covers(p))
                return {run_->start, run_->end()};
            readBelow(p.key);
            while (!reached())
                readStep(false);
        }
        return {0, ids_.size()};
    }

    // Our own writes change the count, once there is one, and the places
    // counted.
    void counted(const SortPos& p, int change) {
        if (counted_)
            total_ += change;
        for (auto it = p.null ? anchors_.begin() : anchors_.upper_bound(p.key);
             it != anchors_.end(); ++it)
            it->second += change;
        keepPlaces();
    }

    void keepPlaces() {
        const auto [version, changes] = fileStamp(*db_);
        placeMemo() = {db_, table_, version, changes, anchors_, samples_, sampled_};
    }

    // Takes out the row at pos, whose place was p, after our own write.
    void forget(qsizetype pos, const SortPos& p) {
        if (pos < ids_.size()) {
            ids_.erase(pos);
            if (run_)
                --run_->start;
        } else if (run_ && run_->holds(pos)) {
            run_->erase(pos - run_->start);
        }
        counted(p, -1);
    }

    SortPos rowPos(const QVariant& word, qint64 id) const {
        SortPos p;
        p.gone = false;
        p.rowid = id;
        if (!word.isNull()) {
            p.null = false;
            p.word = word.toString().toUtf8();
            p.key = sortKey(word.toString());
        }
        return p;
    }

    // The rowid at pos, the order read on to it first: the first rows, or
    // the run from whichever of its ends is the nearer.
    qint64 idAt(qsizetype pos) {
        for (;;) {
            if (pos < 0)
                return kNoRow;
            if (pos < ids_.size())
                return ids_.at(pos);
            if (takeOrderAhead())
                continue;
            if (nearTheEnd(pos)) {
                settleAtEnd();
                continue;
            }
            if (!run_) {
                if (complete())
                    return kNoRow;
                readStep(false);
            } else if (run_->holds(pos)) {
                return run_->at(pos - run_->start);
            } else if (pos >= run_->end()) {
                if (run_->ended)
                    return kNoRow;
                readRunOn();
            } else if (run_->begun || pos - ids_.size() < run_->start - pos) {
                readStep(false);
            } else {
                readRunBack();
            }
        }
    }

    // The last rows (Ctrl+End, the scroll bar's end) far past the rows read
    // and not yet in a run: the run is read back from the end of the order,
    // which the count numbers.
    bool nearTheEnd(qsizetype pos) {
        if (!counted_ || pos < total_ - kAround || pos - ids_.size() <= kAround ||
            (run_ && (run_->holds(pos) || run_->ended)))
            return false;
        return db_->dataVersion() == readFrom_.first;
    }

    void settleAtEnd() {
        // Past every key: keys are UTF-8, which never holds the byte 0xff.
        const SortPos end{false, false, QByteArray(1, '\xff'), {}, kNoRow};
        run_.reset();
        Run r;
        r.start = total_;
        r.first = end;
        r.last = end;
        r.ended = true;
        run_ = std::move(r);
        readRunBack();
    }

    // Reads the next step of the order, in the engine's order from the last
    // row read, up to the run when there is one. Rows past the count taken
    // at opening (another program's since) are left for refresh(), except
    // when beyond is set: then they are read and counted, so that a row
    // just written is found.
    void readStep(bool beyond, qsizetype most = kLargestStep) {
        if (!blanksRead_) {
            Statement st = db_->prepare(blankSql_);
            while ((beyond || !complete()) && st.step()) {
                const qint64 id = st.int64(0);
                take(id);
                last_ = SortPos{false, true, {}, {}, id};
            }
            blanksRead_ = true;
        }
        // Another program's commit since the reading began may have moved
        // the rows between: the first rows read on by their own key, and
        // the run, counted before, is let go rather than joined.
        if (run_ && db_->dataVersion() != readFrom_.first)
            run_.reset();
        qsizetype want = std::min(most, step_);
        if (!beyond && counted_)
            want = std::min(want, total_ - ids_.size());
        if (run_) {
            if (want <= 0 && ids_.size() < run_->start)
                run_.reset(); // counted before another program deleted rows
            else
                want = std::min(want, run_->start - ids_.size());
        }
        step_ = std::min(step_ * 2, kLargestStep);
        if (!ended_ && want > 0 && readOn(last_, want, [this](qint64 id) { take(id); }) < want) {
            ended_ = true;
            if (!run_)
                endedUncounted();
        }
        join();
    }

    // Every row is read: that is the count, and the table's while nothing
    // was written since the reading began.
    void endedUncounted() {
        if (counted_)
            return;
        total_ = ids_.size();
        counted_ = true;
        if (const auto [version, changes] = fileStamp(*db_);
            version == readFrom_.first && changes == readFrom_.second)
            countMemo() = {db_, table_, version, changes, total_};
    }

    // The run joins the first rows once they meet it; when they end before
    // it (another program deleted rows), it is let go.
    void join() {
        if (!run_ || (ids_.size() < run_->start && !ended_))
            return;
        if (!ended_) {
            Run& r = *run_;
            for (qsizetype i = 0; i < r.size(); ++i)
                ids_.append(r.at(i));
            last_ = r.last;
            ended_ = r.ended;
            step_ = std::max(step_, r.step);
            run_.reset();
            if (counted_)
                total_ = std::max(total_, ids_.size());
            else if (ended_)
                endedUncounted();
        }
        run_.reset();
    }

    void readRunOn() {
        Run& r = *run_;
        const qsizetype want = counted_ ? std::min(r.step, total_ - r.end()) : r.step;
        r.step = std::min(r.step * 2, kLargestStep);
        if (want <= 0 || readOn(r.last, want, [&r](qint64 id) { r.ahead.append(id); }) < want) {
            r.ended = true;
            if (!counted_) {
                total_ = r.end();
                counted_ = true;
            }
        }
        if (counted_)
            total_ = std::max(total_, r.end());
    }

    void readRunBack() {
        Run& r = *run_;
        const qsizetype want = std::min(r.backStep, r.start - ids_.size());
        r.backStep = std::min(r.backStep * 2, kLargestStep);
        if (want > 0 && readBack(r.first, want, [&r](qint64 id) {
                            r.back.append(id);
                            --r.start;
                        }) < want)
            r.begun = true;
        join();
    }

    template <class Put> qsizetype readOn(SortPos& from, qsizetype want, Put put) {
        return reads_.readOn(*db_, from, want, put);
    }
    template <class Put> qsizetype readSameKey(SortPos& from, qsizetype want, Put put) {
        return reads_.readSameKey(*db_, from, want, put);
    }
    template <class Put> static qsizetype stepRows(Statement& st, SortPos& from, Put put) {
        return OrderReads::stepRows(st, from, put);
    }

    // The same backwards: up to want rows before from, nearest first, none
    // of them blank.
    template <class Put> qsizetype readBack(SortPos& from, qsizetype want, Put put) {
        const SortPos at = from;
        qsizetype taken = 0;
        {
            Statement st = db_->prepare(sameKeyBackSql_);
            st.bindText(1, QByteArrayView(at.key));
            st.bindText(2, QByteArrayView(at.word));
            while (taken < want && st.step()) {
                const QByteArrayView word = st.bytes(1);
                const qint64 id = st.int64(0);
                if (word == QByteArrayView(at.word) && id >= at.rowid)
                    continue;
                put(id);
                from.word = word.toByteArray();
                from.rowid = id;
                ++taken;
            }
        }
        if (taken == want)
            return taken;
        Statement st = db_->prepare(beforeSql_);
        st.bindText(1, QByteArrayView(at.key));
        st.bind(2, QVariant(qint64(want - taken)));
        taken += stepRows(st, from, put);
        return taken;
    }

    // A jump's read-on: every row whose key sorts before prefix, stepped
    // through by one statement, as fast as the engine walks its index,
    // rather than in the idle reading's doubling steps; up to the run.
    void readBelow(const QByteArray& prefix) {
        if (!blanksRead_)
            readStep(false);
        if (ended_ || complete() || (!last_.null && !(last_.key < prefix)))
            return;
        qsizetype left = counted_ ? total_ - ids_.size() : std::numeric_limits<qsizetype>::max();
        if (run_)
            left = std::min(left, run_->start - ids_.size());
        left -= readSameKey(last_, left, [this](qint64 id) { take(id); });
        if (left > 0) {
            Statement st = db_->prepare(last_.null ? belowFirstSql_ : belowSql_);
            const QByteArray from = last_.key;
            int n = 1;
            if (!last_.null)
                st.bindText(n++, QByteArrayView(from));
            st.bindText(n, QByteArrayView(prefix));
            qint64 lastId = kNoRow;
            std::string lastWord;
            while (left > 0 && st.step()) {
                lastId = st.int64(0);
                const QByteArrayView word = st.bytes(1);
                lastWord.assign(word.data(), size_t(word.size()));
                take(lastId);
                --left;
            }
            if (lastId != kNoRow) {
                // The next step goes on from the last row read.
                const QString w = QString::fromUtf8(lastWord.data(), qsizetype(lastWord.size()));
                last_ = SortPos{false, false, sortKey(w), w.toUtf8(), lastId};
            }
        }
        join();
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
            takeOrderAhead();
            readOrderAhead();
            while (!complete() && slice.elapsed() < kIdleSliceMs)
                readStep(false, kIdleStep);
        } catch (const Error&) {
            // Busy or damaged: the rows are read when they are asked for,
            // and that read reports it.
        }
        if (complete()) {
            ahead_.stop();
            orderAhead_.reset(); // read here first
        } else if (ahead_.interval() != 0)
            ahead_.start(0);
    }

    // Begins reading the whole order on a worker, as the idle reading reads
    // it (the same statements, blank headwords first, each step on from the
    // last row by its key), in steps of its own transaction: a commit waits
    // for one step at most, never for the whole read.
    void readOrderAhead() {
        // After another program's commit the rows read stay as they are
        // until refresh(), which a whole order read now would not.
        if (!orderWanted_ || orderAhead_ || complete() || db_->dataVersion() != readFrom_.first)
            return;
        orderWanted_ = false;
        auto order = std::make_shared<RowOrder>();
        try {
            auto read =
                std::make_unique<BackgroundRead>(*db_, [order, reads = reads_](Connection& worker) {
                    const auto put = [&order](qint64 id) { order->append(id); };
                    SortPos from; // null: from the first keyed row
                    {
                        Statement st = worker.prepare(reads.blankSql);
                        while (st.step())
                            put(st.int64(0));
                    }
                    while (reads.readOn(worker, from, kLargestStep, put) == kLargestStep) {
                    }
                });
            orderAhead_ = OrderAhead{std::move(order), std::move(read)};
        } catch (const std::exception&) {
            // No thread to be had: the idle reading reads it all.
        }
    }

    // Takes up the worker's order once it is done, never waiting for it,
    // when no commit came since it began (our own writes included): the
    // order is then whole, and so is the count. Otherwise it is dropped
    // and begun again in the next idle slice.
    bool takeOrderAhead() {
        if (!orderAhead_ || !orderAhead_->read->finished())
            return false;
        OrderAhead done = std::move(*orderAhead_);
        orderAhead_.reset();
        const auto begun = std::pair(done.read->dataVersion(), done.read->totalChanges());
        const auto stamp = fileStamp(*db_);
        if (stamp != begun) {
            orderWanted_ = true;
            return false;
        }
        if (!done.read->wait())
            return false; // failed: the idle reading goes on alone
        ids_ = std::move(*done.order);
        run_.reset();
        blanksRead_ = true;
        ended_ = true;
        total_ = ids_.size();
        counted_ = true;
        countMemo() = {db_, table_, stamp.first, stamp.second, total_};
        ahead_.stop();
        ++ordersTakenAhead();
        return true;
    }

    // Our own write: what the worker reads would be dropped.
    void dropOrderAhead() {
        if (orderAhead_) {
            orderAhead_.reset();
            orderWanted_ = true;
        }
    }

    // Is p far enough past the rows read that counting the rows before it
    // costs less than reading them? While another program's commit is not
    // yet refreshed, counts would not match the rows read: they read on.
    bool far(const SortPos& p) {
        if (db_->dataVersion() != readFrom_.first)
            return false;
        const std::vector<QByteArray>& s = samples();
        const auto to = std::lower_bound(s.begin(), s.end(), p.key);
        const auto from = last_.null ? s.begin() : std::lower_bound(s.begin(), s.end(), last_.key);
        return to > from;
    }

    // Headwords' keys at evenly spread rowids, in order: read once an open.
    const std::vector<QByteArray>& samples() {
        if (sampled_)
            return samples_;
        sampled_ = true;
        Statement range = db_->prepare(rowidsSql_);
        if (!range.step() || range.value(0).isNull())
            return samples_;
        const double lo = double(range.int64(0)), hi = double(range.int64(1));
        Statement st = db_->prepare(sampleSql_);
        for (int i = 0; i < kSamples; ++i) {
            st.bind(1, QVariant(qint64(lo + (hi - lo) * (i + 0.5) / kSamples)));
            if (st.step() && !st.value(0).isNull())
                samples_.push_back(sortKey(st.text(0)));
            st.reset();
        }
        std::sort(samples_.begin(), samples_.end());
        keepPlaces();
        return samples_;
    }

    // The rows whose key is from a on, below b when b is given.
    qsizetype countKeys(const QByteArray& a, const std::optional<QByteArray>& b) {
        Statement st = db_->prepare(b ? rangeCountSql_ : tailCountSql_);
        st.bindText(1, QByteArrayView(a));
        if (b)
            st.bindText(2, QByteArrayView(*b));
        return st.step() ? st.int64(0) : 0;
    }

    // The rows before every row of key: the blank headwords and the keys
    // below. Counted from the place already counted around it (the start,
    // the end, earlier jumps' keys) that the samples tell costs least, in
    // steps at each sampled key between, which are kept as places too: the
    // next jump nearby counts no more than the rows between two samples.
    // Or on to the end in one count, when that costs less still.
    qsizetype keyRank(const QByteArray& key) {
        if (anchors_.empty()) {
            Statement st = db_->prepare(blanksCountSql_);
            anchors_[QByteArray()] = st.step() ? st.int64(0) : 0;
        }
        const auto above = anchors_.upper_bound(key);
        const auto below = std::prev(above);
        if (below->first == key)
            return below->second;
        const std::vector<QByteArray>& s = samples();
        const auto from = std::upper_bound(s.begin(), s.end(), below->first);
        const auto after = std::upper_bound(s.begin(), s.end(), key);
        const bool toEnd = above == anchors_.end();
        const auto to = toEnd ? s.end() : std::lower_bound(s.begin(), s.end(), above->first);
        // Counting up to a key compares every row with it, about two and a
        // half times the cost of counting on to the end, which compares
        // none; the count of the whole table costs about half of it.
        const qsizetype uncounted = counted_ ? 0 : qsizetype(s.size()) / 2;
        const qsizetype up = 5 * (after - from);
        const qsizetype down = 5 * (to - after) + (toEnd ? 2 * uncounted : 0);
        const qsizetype tail = 2 * ((s.end() - after) + uncounted);
        qsizetype rank;
        if (tail < up && tail < down) {
            rank = count() - countKeys(key, std::nullopt);
        } else if (up <= down) {
            rank = below->second;
            QByteArray at = below->first;
            for (auto it = from; it != after && *it < key; ++it) {
                if (*it == at)
                    continue;
                rank += countKeys(at, *it);
                at = *it;
                anchors_[at] = rank;
            }
            rank += countKeys(at, key);
        } else {
            rank = toEnd ? count() : above->second;
            std::optional<QByteArray> at;
            if (!toEnd)
                at = above->first;
            for (auto it = to; it != after;) {
                --it;
                if (at && *it == *at)
                    continue;
                rank -= countKeys(*it, at);
                at = *it;
                anchors_[*at] = rank;
            }
            rank -= countKeys(key, at);
        }
        anchors_[key] = rank;
        keepPlaces();
        return rank;
    }

    // Reads a run around p: from it on, and a screenful or so back, placed
    // by the count of the rows before it. Returns p's position.
    qsizetype settle(const SortPos& p) {
        qsizetype at = keyRank(p.key);
        if (p.rowid != kNoRow) {
            Statement st = db_->prepare(sameKeyCountSql_);
            st.bindText(1, QByteArrayView(p.key));
            st.bindText(2, QByteArrayView(p.word));
            st.bind(3, QVariant(p.rowid));
            at += st.step() ? st.int64(0) : 0;
        }
        run_.reset();
        Run r;
        r.start = at;
        r.first = p;
        r.last = p;
        if (p.rowid != kNoRow)
            --r.last.rowid; // p itself comes first
        run_ = std::move(r);
        readRunOn();
        readRunBack();
        return at;
    }

    // Puts a written row into the order where the engine would list it.
    qsizetype place(qint64 id) {
        takeOrderAhead();
        const SortPos target = sortPos(id);
        counted(target, +1);
        if (!target.null && !complete() && last_ < target) {
            if (run_ && run_->covers(target)) {
                Run& r = *run_;
                const qsizetype at =
                    firstNotBelow(target, r.size(), [&r](qsizetype i) { return r.at(i); });
                r.insert(at, id);
                return r.start + at;
            }
            if (far(target)) {
                const qsizetype at = settle(target);
                if (identity(at) == id)
                    return at;
            }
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
        const qsizetype at =
            firstNotBelow(target, ids_.size(), [this](qsizetype i) { return ids_.at(i); });
        ids_.insert(at, id);
        if (run_)
            ++run_->start;
        return at;
    }

    // The first of n rows in order, rowids by idOf, not below target.
    template <class IdOf> qsizetype firstNotBelow(const SortPos& target, qsizetype n, IdOf idOf) {
        qsizetype lo = 0, hi = n;
        while (lo < hi) {
            const qsizetype mid = lo + (hi - lo) / 2;
            if (sortPos(idOf(mid)) < target)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    std::shared_ptr<Database> db_;
    QString table_;
    QStringList quotedFields_;
    QString rowSql_, wordSql_;
    QString countSql_, blankSql_, firstSql_, sameKeySql_, afterSql_, belowFirstSql_, belowSql_;
    QString sameKeyBackSql_, beforeSql_;
    QString blanksCountSql_, rangeCountSql_, tailCountSql_, sameKeyCountSql_;
    OrderReads reads_;
    QString rowidsSql_, sampleSql_;
    int word_ = -1;
    RowOrder ids_;                // the first rows of the order, as far as read
    std::optional<Run> run_;      // rows read around a jump past them
    mutable qsizetype total_ = 0; // the rows counted: ids_ and those not read yet
    mutable bool counted_ = false;
    bool countingAhead_ = false; // begun on a worker since reload()
    struct OrderAhead {
        std::shared_ptr<RowOrder> order;
        std::shared_ptr<BackgroundRead> read;
    };
    std::optional<OrderAhead> orderAhead_; // the whole order read on a worker
    bool orderWanted_ = true;              // to begin with the next idle slice
    std::pair<qint64, qint64> readFrom_;   // the file's stamp when the reading began
    SortPos last_;                         // where reading goes on from (null: from the start)
    bool blanksRead_ = false;
    bool ended_ = false; // the reading met the end of the table
    qsizetype step_ = kFirstStep;
    QTimer ahead_;
    // Places counted: a key and the rows before every row of it.
    std::map<QByteArray, qsizetype> anchors_;
    std::vector<QByteArray> samples_;
    bool sampled_ = false;
    mutable QCache<qint64, QVariantList> cache_{256};
    RecordLocks locks_;
    bool locked_ = false; // the lock of the row being edited is held
    qint64 lockedId_ = 0;
};

} // namespace

int entryOrdersTakenAhead() {
    return ordersTakenAhead();
}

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
