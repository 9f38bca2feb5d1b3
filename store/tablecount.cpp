// The table's count, kept while the file stays as it was, and taken on a
// worker thread once the windows are shown: counting ten million words
// takes long enough to be seen, and is wanted again and again ("*", the
// entry view opened again) on a file that has not changed.

#include "backgroundread.h"
#include "table_p.h"

#include <algorithm>

namespace store {
namespace {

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

} // namespace

std::pair<qint64, qint64> fileStamp(Database& db) {
    return {db.dataVersion(), db.totalChanges()};
}

void countInBackground(const std::shared_ptr<Database>& db, const QString& table,
                       const QString& countSql) {
    const CountMemo& memo = countMemo();
    CountAhead& ahead = countAhead();
    const auto stamp = fileStamp(*db);
    if (memo.db.lock() == db && memo.table == table &&
        std::pair(memo.version, memo.changes) == stamp)
        return;
    if (ahead.read && ahead.db.lock() == db && ahead.table == table && ahead.read->current(*db))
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
    if (!read->waitCurrent(*db))
        return false;
    const auto stamp = fileStamp(*db);
    countMemo() = {db, table, stamp.first, stamp.second, qsizetype(*ahead.count)};
    return true;
}

void countTableAhead(const QString& directory, const QString& table) {
    const QString quoted = quoteIdentifier(sqlTableName(table));
    countInBackground(Database::open(directory), quoted,
                      QStringLiteral("SELECT count(*) FROM %1").arg(quoted));
}

// Counted when first asked: a grid not yet shown never asks.
qsizetype TableRows::count() const {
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

// Every row is read: that is the count, and the table's while nothing
// was written since the reading began.
void TableRows::endedUncounted() {
    if (counted_)
        return;
    total_ = ids_.size();
    counted_ = true;
    if (const auto [version, changes] = fileStamp(*db_);
        version == readFrom_.first && changes == readFrom_.second)
        countMemo() = {db_, table_, version, changes, total_};
}

} // namespace store
