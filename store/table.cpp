// The entry view's rows: the rowids of the word table in the view's order,
// read from the index as far as they are asked for, with the records
// themselves read as they are shown.
//
// Opening reads the first few rowids and counts nothing (the count is taken
// when first asked), so that it costs the same at ten million words as at
// two hundred; the rest of the order is
// read on from the last rowid read (by its key, never by an offset) when a
// row past it is asked for, and in slices of idle time until it is whole.
//
// The run around a jump is tablerun.cpp's, the count and the whole order
// read on a worker thread once the idle reading begins tablecount.cpp's.

#include "table_p.h"

#include <QElapsedTimer>
#include <algorithm>
#include <sqlite3.h>
#include <string>

namespace store {
namespace {

// A slice of idle time is short, and read in small steps so that it ends on
// time: a keystroke during the reading waits no longer than one slice.
constexpr int kIdleSliceMs = 4;
constexpr qsizetype kIdleStep = 4096;
// The idle reading starts once the program has shown its windows.
constexpr int kIdleStartMs = 500;
// How often idle time looks whether the worker reading the order is done.
constexpr int kOrderLookMs = 20;

const QString kConflict =
    QStringLiteral("Another program changed or deleted the word since it was read.");
const QString kDeleted = QStringLiteral("Another program deleted the word.");
// The data command refuses the same lines on import.
const QString kNoHeadword =
    QStringLiteral("A word needs a headword: a word without one could never be found.");

} // namespace

QString sqlTableName(const QString& fileName) {
    return fileName.endsWith(QLatin1String(".db"), Qt::CaseInsensitive) ? fileName.chopped(3)
                                                                        : fileName;
}

// The first of n rows in order, rowids by idOf, not below target.
template <class IdOf>
qsizetype TableRows::firstNotBelow(const SortPos& target, qsizetype n, IdOf idOf) {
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

TableRows::TableRows(std::shared_ptr<Database> db, const QString& fileName, const QString& index)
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
        Statement st = db_->prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?1)"));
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
    afterSql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 > ?1 ORDER BY %3 LIMIT ?2")
                    .arg(table_, key, order);
    // Every row before a jump's key, in one statement.
    belowFirstSql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 < ?1 ORDER BY %3")
                         .arg(table_, key, order);
    belowSql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 > ?1 AND %2 < ?2 ORDER BY %3")
                    .arg(table_, key, order);
    // Back from a row: the rest of its key, then the keys below, the
    // index walked backwards.
    const QString back = key + QStringLiteral(" DESC, Kelime DESC, rowid DESC");
    sameKeyBackSql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 = ?1 AND Kelime "
                                     "<= ?2 ORDER BY %3")
                          .arg(table_, key, back);
    beforeSql_ = QStringLiteral("SELECT rowid, Kelime FROM %1 WHERE %2 < ?1 ORDER BY %3 LIMIT ?2")
                     .arg(table_, key, back);
    // A run's place: the engine's count of the keys before it, over the
    // index, from whichever known place is the nearer.
    blanksCountSql_ = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 IS NULL").arg(table_, key);
    rangeCountSql_ =
        QStringLiteral("SELECT count(*) FROM %1 WHERE %2 >= ?1 AND %2 < ?2").arg(table_, key);
    tailCountSql_ = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 >= ?1").arg(table_, key);
    sameKeyCountSql_ = QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?1 AND (Kelime < ?2 "
                                      "OR (Kelime = ?2 AND rowid < ?3))")
                           .arg(table_, key);
    sampleSql_ = QStringLiteral("SELECT Kelime FROM %1 WHERE rowid >= ?1 ORDER BY rowid LIMIT 1")
                     .arg(table_);
    reads_ = {blankSql_, firstSql_, sameKeySql_, afterSql_};
    QObject::connect(&ahead_, &QTimer::timeout, [this] { readAhead(); });
    reload();
}

QVariantList TableRows::row(qsizetype pos) {
    const qint64 id = idAt(pos);
    return cachedRow(cache_, id, fields.size(), [&] { return fetch(id); });
}

void TableRows::reload() {
    ids_.clear();
    run_.reset();
    const PlaceMemo& places = placeMemo();
    const bool same =
        places.db.lock() == db_ && places.table == table_ && places.stamp == db_->stamp();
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
    readFrom_ = db_->stamp();
    // A worker begun while the file was as it is now still reads its order.
    if (orderAhead_ && !orderAhead_->read->current(*db_))
        orderAhead_.reset();
    orderWanted_ = !orderAhead_;
    readStep(false);
    if (!complete())
        ahead_.start(kIdleStartMs);
}

void TableRows::lock(qsizetype pos) {
    const qint64 id = idAt(pos);
    if (locked_ && lockedId_ == id)
        return;
    unlock();
    locks_.lock(id);
    locked_ = true;
    lockedId_ = id;
}

void TableRows::unlock() {
    if (locked_)
        locks_.unlock(lockedId_);
    locked_ = false;
}

QVariantList TableRows::reread(qsizetype pos) {
    if (!reloadRow(pos))
        throw GoneError(db_->error(kDeleted).message());
    return row(pos);
}

qsizetype TableRows::update(qsizetype pos, const QVariantList& original, const QVariantList& values,
                            const QList<bool>& dirty) {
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

qsizetype TableRows::insert(const QVariantList& values, const QList<bool>& dirty) {
    checkHeadword(values);
    dropOrderAhead();
    QStringList columns, marks;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (dirty[i]) {
            columns << quotedFields_[i];
            marks << QStringLiteral("?");
        }
    }
    Statement st =
        db_->prepare(columns.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table_)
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
void TableRows::checkHeadword(const QVariantList& values) const {
    if (valueText(values.value(word_)).trimmed().isEmpty())
        throw Error(kNoHeadword);
}

void TableRows::remove(qsizetype pos) {
    const qint64 id = idAt(pos);
    const SortPos was = sortPos(id);
    dropOrderAhead();
    // Held for the delete: no other program is editing the word.
    const bool held = locked_ && lockedId_ == id;
    if (!held)
        locks_.lock(id);
    try {
        Statement st = db_->prepare(QStringLiteral("DELETE FROM %1 WHERE rowid = ?1").arg(table_));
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

bool TableRows::reloadRow(qsizetype pos) {
    const qint64 id = idAt(pos);
    cache_.remove(id);
    QVariantList values = fetch(id);
    if (values.isEmpty())
        return false;
    cache_.insert(id, new QVariantList(values));
    return true;
}

qsizetype TableRows::find(int field, const QString& text) {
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
    if (const auto [at, p] = present(lo); at < count() && !p.null && keyHasPrefix(p.key, prefix))
        return at;
    return -1;
}

qint64 TableRows::identity(qsizetype pos) const {
    if (pos >= 0 && pos < ids_.size())
        return ids_.at(pos);
    return run_ && run_->holds(pos) ? run_->at(pos - run_->start) : kNoRow;
}

qsizetype TableRows::positionOf(qint64 id, qsizetype hint) const {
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

QVariantList TableRows::fetch(qint64 id) const {
    Statement st = db_->prepare(rowSql_);
    st.bind(1, id);
    QVariantList values;
    if (st.step()) {
        for (int c = 0; c < st.columnCount(); ++c)
            values << st.value(c);
    }
    return values;
}

SortPos TableRows::sortPos(qint64 id) const {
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

// Takes out the row at pos, whose place was p, after our own write.
void TableRows::forget(qsizetype pos, const SortPos& p) {
    if (pos < ids_.size()) {
        ids_.erase(pos);
        if (run_)
            --run_->start;
    } else if (run_ && run_->holds(pos)) {
        run_->erase(pos - run_->start);
    }
    counted(p, -1);
}

SortPos TableRows::rowPos(const QVariant& word, qint64 id) const {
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
qint64 TableRows::idAt(qsizetype pos) {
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

// Reads the next step of the order, in the engine's order from the last
// row read, up to the run when there is one. Rows past the count taken
// at opening (another program's since) are left for refresh(), except
// when beyond is set: then they are read and counted, so that a row
// just written is found.
void TableRows::readStep(bool beyond, qsizetype most) {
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
    if (run_ && !db_->stamp().sameCommits(readFrom_))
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

// A jump's read-on: every row whose key sorts before prefix, stepped
// through by one statement, as fast as the engine walks its index,
// rather than in the idle reading's doubling steps; up to the run.
void TableRows::readBelow(const QByteArray& prefix) {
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

void TableRows::take(qint64 id) {
    ids_.append(id);
    if (counted_ && ids_.size() > total_)
        total_ = ids_.size();
}

// Idle time: reads on for a slice, until the order is whole.
void TableRows::readAhead() {
    QElapsedTimer slice;
    slice.start();
    try {
        if (!counted_ && !countingAhead_) {
            countingAhead_ = true;
            countInBackground(db_, table_, countSql_);
        }
        takeOrderAhead();
        readOrderAhead();
        // While a worker reads the whole order, reading it here as well would
        // only take the core it needs: the slices look whether it is done.
        while (!orderAhead_ && !complete() && slice.elapsed() < kIdleSliceMs)
            readStep(false, kIdleStep);
    } catch (const Error&) {
        // Busy or damaged: the rows are read when they are asked for,
        // and that read reports it.
    }
    if (complete()) {
        ahead_.stop();
        orderAhead_.reset(); // read here first
    } else if (orderAhead_) {
        ahead_.start(kOrderLookMs);
    } else if (ahead_.interval() != 0) {
        ahead_.start(0);
    }
}

// Puts a written row into the order where the engine would list it.
qsizetype TableRows::place(qint64 id) {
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

std::unique_ptr<RowSource> openTableRows(const QString& directory, const QString& table,
                                         const QString& index) {
    return std::make_unique<TableRows>(Database::open(directory), table, index);
}

} // namespace store
