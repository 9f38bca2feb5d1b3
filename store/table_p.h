// Inside the entry view's rows (store::openTableRows): the view's class and
// what its three files share. table.cpp reads the order as it is asked for
// and writes; tablerun.cpp reads a second run of rows around a jump far past
// the rows read; tablecount.cpp keeps the table's count and takes it ahead
// on a worker thread. Not for use outside store/.
#pragma once

#include "backgroundread.h"
#include "dataset_p.h"
#include "recordlock.h"
#include "roworder.h"
#include "schema.h"

#include <QCache>
#include <QTimer>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace store {

// The rowid of a counted row that was gone by the time it was read: no row
// has it, so it reads blank, as any row another program deleted does.
constexpr qint64 kNoRow = std::numeric_limits<qint64>::min();

// The order is read in steps that double from a screenful or so, and in
// slices of idle time.
constexpr qsizetype kFirstStep = 64;
constexpr qsizetype kLargestStep = 65536;
// A jump far past the rows read reads a screenful or so each side of its word.
constexpr qsizetype kAround = 64;

// A row's place in the order, as the engine compares it: NULL words first,
// then key, word and rowid byte by byte.
struct SortPos {
    bool gone = true; // no such row (another program deleted it)
    bool null = true;
    QByteArray key;
    QByteArray word;
    qint64 rowid = 0;
};

inline bool operator<(const SortPos& a, const SortPos& b) {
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
inline SortPos keyStart(const QByteArray& key) {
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

    template <class Put>
    qsizetype readOn(Connection& c, SortPos& from, qsizetype want, Put put) const;
    template <class Put>
    qsizetype readSameKey(Connection& c, SortPos& from, qsizetype want, Put put) const;
    template <class Put> static qsizetype stepRows(Statement& st, SortPos& from, Put put);
    template <class Put>
    static qsizetype stepSameKey(Statement& st, const SortPos& at, bool back, SortPos& from,
                                 qsizetype want, Put put);
};

// The places a table's rows were counted to (a key, and the rows before
// every row of it) and its sampled keys, kept as the count is: the entry
// view opened again on the same file counts no place twice.
struct PlaceMemo {
    std::weak_ptr<Database> db;
    QString table;
    FileStamp stamp;
    std::map<QByteArray, qsizetype> anchors;
    std::vector<QByteArray> samples;
    bool sampled = false;
};

PlaceMemo& placeMemo();

// Begins counting the table (quoted) on a worker thread, unless its count
// is kept or already being taken.
void countInBackground(const std::shared_ptr<Database>& db, const QString& table,
                       const QString& countSql);

// The table a file name stands for: the name without ".db".
QString sqlTableName(const QString& fileName);

class TableRows final : public RowSource {
public:
    TableRows(std::shared_ptr<Database> db, const QString& fileName, const QString& index);
    qsizetype count() const override; // tablecount.cpp's
    bool empty() const override { return ids_.size() == 0 && count() == 0; }
    qsizetype countAtLeast() const override { return counted_ ? total_ : known(); }
    QVariantList row(qsizetype pos) override;
    void reload() override;
    bool canModify() const override { return !db_->readOnly(); }
    void lock(qsizetype pos) override;
    void unlock() override;
    QVariantList reread(qsizetype pos) override;
    qsizetype update(qsizetype pos, const QVariantList& original, const QVariantList& values,
                     const QList<bool>& dirty) override;
    qsizetype insert(const QVariantList& values, const QList<bool>& dirty) override;
    void checkHeadword(const QVariantList& values) const;
    void remove(qsizetype pos) override;
    bool reloadRow(qsizetype pos) override;
    qsizetype find(int field, const QString& text) override;
    qint64 identity(qsizetype pos) const override;
    qsizetype positionOf(qint64 id, qsizetype hint) const override;

private:
    // Reading the order as asked, and writing (table.cpp).
    QVariantList fetch(qint64 id) const;
    SortPos sortPos(qint64 id) const;
    bool complete() const { return ended_ || (counted_ && ids_.size() >= total_); }
    // The rows known to stand before the end: those read, up to the run's end.
    qsizetype known() const { return run_ ? run_->end() : ids_.size(); }
    void forget(qsizetype pos, const SortPos& p);
    SortPos rowPos(const QVariant& word, qint64 id) const;
    qint64 idAt(qsizetype pos);
    void readStep(bool beyond, qsizetype most = kLargestStep);
    template <class Put> qsizetype readOn(SortPos& from, qsizetype want, Put put);
    template <class Put> qsizetype readSameKey(SortPos& from, qsizetype want, Put put);
    template <class Put> qsizetype stepRows(Statement& st, SortPos& from, Put put);
    template <class Put>
    qsizetype stepSameKey(Statement& st, const SortPos& at, bool back, SortPos& from,
                          qsizetype want, Put put);
    void readBelow(const QByteArray& prefix);
    void take(qint64 id);
    void readAhead();
    qsizetype place(qint64 id);
    template <class IdOf> qsizetype firstNotBelow(const SortPos& target, qsizetype n, IdOf idOf);

    // The count, and the whole order read on a worker (tablecount.cpp).
    void endedUncounted();
    void readOrderAhead();
    bool takeOrderAhead();
    void dropOrderAhead();

    // The run around a jump, and the places counted (tablerun.cpp).
    std::pair<qsizetype, qsizetype> rowsAround(const SortPos& p);
    void counted(const SortPos& p, int change);
    void keepPlaces();
    bool nearTheEnd(qsizetype pos);
    void settleAtEnd();
    void join();
    void readRunOn();
    void readRunBack();
    template <class Put> qsizetype readBack(SortPos& from, qsizetype want, Put put);
    bool far(const SortPos& p);
    const std::vector<QByteArray>& samples();
    qsizetype countKeys(const QByteArray& a, const std::optional<QByteArray>& b);
    qsizetype keyRank(const QByteArray& key);
    qsizetype settle(const SortPos& p);

    std::shared_ptr<Database> db_;
    QString table_;
    QStringList quotedFields_;
    QString rowSql_, wordSql_;
    QString countSql_, blankSql_, firstSql_, sameKeySql_, afterSql_, belowFirstSql_, belowSql_;
    QString sameKeyBackSql_, beforeSql_;
    QString blanksCountSql_, rangeCountSql_, tailCountSql_, sameKeyCountSql_;
    QString sampleSql_;
    OrderReads reads_;
    int word_ = -1;
    RowOrder ids_;                // the first rows of the order, as far as read
    std::optional<Run> run_;      // rows read around a jump past them
    mutable qsizetype total_ = 0; // the rows counted: ids_ and those not read yet
    mutable bool counted_ = false;
    bool countingAhead_ = false; // begun on a worker since reload()
    FileStamp readFrom_;         // the file's stamp when the reading began
    struct OrderAhead {
        std::shared_ptr<RowOrder> order;
        std::shared_ptr<BackgroundRead> read;
    };
    std::optional<OrderAhead> orderAhead_; // the whole order read on a worker
    bool orderWanted_ = true;              // to begin with the next idle slice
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

// Reads up to want rows after from, blank headwords aside (they come
// first and are read apart), handing each rowid to put; from moves on
// to the last one. Returns how many: fewer at the end of the table.
template <class Put>
qsizetype OrderReads::readOn(Connection& c, SortPos& from, qsizetype want, Put put) const {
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
qsizetype OrderReads::readSameKey(Connection& c, SortPos& from, qsizetype want, Put put) const {
    qsizetype taken = 0;
    if (from.null)
        return taken;
    const SortPos at = from; // bound as it was
    Statement st = c.prepare(sameKeySql);
    return stepSameKey(st, at, false, from, want, put);
}

// Steps through the words of at's key from at on, either way, up to want,
// at itself left out; from moves on to the last one.
template <class Put>
qsizetype OrderReads::stepSameKey(Statement& st, const SortPos& at, bool back, SortPos& from,
                                  qsizetype want, Put put) {
    qsizetype taken = 0;
    st.bindText(1, QByteArrayView(at.key));
    st.bindText(2, QByteArrayView(at.word));
    while (taken < want && st.step()) {
        const QByteArrayView word = st.bytes(1);
        const qint64 id = st.int64(0);
        if (word == QByteArrayView(at.word) && (back ? id >= at.rowid : id <= at.rowid))
            continue;
        put(id);
        from.word = word.toByteArray();
        from.rowid = id;
        ++taken;
    }
    return taken;
}

// Steps through rowid, word rows, from moved to the last.
template <class Put> qsizetype OrderReads::stepRows(Statement& st, SortPos& from, Put put) {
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

template <class Put> qsizetype TableRows::readOn(SortPos& from, qsizetype want, Put put) {
    return reads_.readOn(*db_, from, want, put);
}

template <class Put> qsizetype TableRows::readSameKey(SortPos& from, qsizetype want, Put put) {
    return reads_.readSameKey(*db_, from, want, put);
}

template <class Put>
qsizetype TableRows::stepSameKey(Statement& st, const SortPos& at, bool back, SortPos& from,
                                 qsizetype want, Put put) {
    return OrderReads::stepSameKey(st, at, back, from, want, put);
}

template <class Put> qsizetype TableRows::stepRows(Statement& st, SortPos& from, Put put) {
    return OrderReads::stepRows(st, from, put);
}

} // namespace store
