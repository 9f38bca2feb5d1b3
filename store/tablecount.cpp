// The table's count, kept with the connection's caches (searchplan.h) while
// the file stays as it was, and taken on a worker thread once the windows
// are shown: counting ten million words takes long enough to be seen, and
// is wanted again and again ("*", the entry view opened again) on a file
// that has not changed. The entry view's whole order is read on a worker
// too (the search's, begun once the windows are shown, or the view's own
// once its idle reading begins), and taken up when it is done: it is the
// count as well. A view closed with its order whole leaves it to the next
// one opened on the same connection.

#include "backgroundread.h"
#include "engine.h"
#include "searchplan.h"
#include "table_p.h"

#include <algorithm>

namespace store {
namespace {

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

void countInBackground(const std::shared_ptr<Database>& db, const QString& table,
                       const QString& countSql) {
    CountAhead& ahead = countAhead();
    if (db->searchCaches().keptCount(table))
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
// began: it is then the file's count now. None when there is none to take.
std::optional<qsizetype> takeCountAhead(const std::shared_ptr<Database>& db, const QString& table) {
    CountAhead& ahead = countAhead();
    if (!ahead.read || ahead.db.lock() != db || ahead.table != table)
        return std::nullopt;
    const std::unique_ptr<BackgroundRead> read = std::move(ahead.read);
    if (!read->waitCurrent(*db))
        return std::nullopt;
    const auto count = qsizetype(*ahead.count);
    db->searchCaches().keepCount(table, read->stamp(), count);
    return count;
}

void readWholeOrderAhead(const QString& directory) {
    // Kept by the connection a view holds open; with none, nothing keeps it.
    const std::shared_ptr<Database> db = Database::find(directory);
    if (!db)
        return;
    const OrderReads reads = OrderReads::forTable(quoteIdentifier(QLatin1String(kTableName)));
    db->searchCaches().readRowidsAhead(
        wholeOrderSql(),
        [reads](Connection& worker, std::vector<qint64>& ids) { reads.readWhole(worker, ids); });
}

void countTableAhead(const QString& directory, const QString& table) {
    const QString quoted = quoteIdentifier(sqlTableName(table));
    countInBackground(Database::open(directory), quoted,
                      QStringLiteral("SELECT count(*) FROM %1").arg(quoted));
}

// Counted when first asked: a grid not yet shown never asks.
qsizetype TableRows::count() const {
    if (!counted_) {
        SearchCaches& caches = db_->searchCaches();
        std::optional<qsizetype> kept = caches.keptCount(table_);
        if (!kept)
            kept = takeCountAhead(db_, table_);
        if (!kept) {
            const FileStamp now = db_->stamp();
            Statement st = db_->prepare(countSql_);
            kept = st.step() ? st.int64(0) : 0;
            caches.keepCount(table_, now, *kept);
        }
        total_ = std::max(*kept, known());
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
    if (db_->stamp() == readFrom_)
        db_->searchCaches().keepCount(table_, readFrom_, total_);
}

// Begins reading the whole order on a worker, as the idle reading reads it
// (the same statements, blank headwords first, each step on from the last
// row by its key), in steps of their own transaction: a commit waits for
// one step at most, never for the whole read.
void TableRows::readOrderAhead() {
    // After another program's commit the rows read stay as they are until
    // refresh(), which a whole order read now would not.
    if (!orderWanted_ || orderAhead_ || complete() || !db_->stamp().sameCommits(readFrom_))
        return;
    // The search's read of the same order is going on.
    if (orderBeingRead())
        return;
    orderWanted_ = false;
    auto order = std::make_shared<std::vector<qint64>>();
    try {
        auto read = std::make_shared<BackgroundRead>(
            *db_, [order, reads = reads_](Connection& worker) { reads.readWhole(worker, *order); });
        orderAhead_ = OrderAhead{std::move(order), std::move(read)};
    } catch (const std::exception&) {
        // No thread to be had: the idle reading reads it all.
    }
}

// A worker reads the whole order: the view's, or the search's (the same
// order) for the file as it is now.
bool TableRows::orderBeingRead() {
    return orderAhead_ ||
           (!wholeSql_.isEmpty() && db_->searchCaches().readingRowidsAhead(wholeSql_));
}

// Takes up the worker's order once it is done, never waiting for it, when
// no commit came since it began (our own writes included): the order is
// then whole, and so is the count. Otherwise it is dropped and begun again
// in the next idle slice. The search's whole order, read once the windows
// are shown, is taken up the same way, and shared: one copy for both.
bool TableRows::takeOrderAhead() {
    if (complete())
        return false;
    if (orderAhead_ && orderAhead_->read->finished()) {
        const OrderAhead done = std::move(*orderAhead_);
        orderAhead_.reset();
        if (!done.read->current(*db_)) {
            orderWanted_ = true;
            return false;
        }
        if (!done.read->waitCurrent(*db_))
            return false; // failed: the idle reading goes on alone
        if (!wholeSql_.isEmpty())
            db_->searchCaches().keepRowids(wholeSql_, done.order);
        takeWholeOrder(RowOrder(done.order));
        return true;
    }
    // After another program's commit the rows read stay as they are until
    // refresh().
    if (wholeSql_.isEmpty() || !db_->stamp().sameCommits(readFrom_))
        return false;
    auto whole = db_->searchCaches().keptRowidsIfDone(wholeSql_);
    if (!whole)
        return false;
    orderAhead_.reset();
    takeWholeOrder(RowOrder(std::move(whole)));
    return true;
}

void TableRows::takeWholeOrder(RowOrder order) {
    ids_ = std::move(order);
    run_.reset();
    blanksRead_ = true;
    ended_ = true;
    total_ = ids_.size();
    counted_ = true;
    db_->searchCaches().keepCount(table_, db_->stamp(), total_);
    ahead_.stop();
}

// Leaves the order, once whole, to the next view opened on the file as it is
// now: it holds the view's own writes, and no other program's commit came
// since it was read. Kept with the connection (searchplan.h), it goes when
// the connection does.
void TableRows::keepOrder() {
    if (run_ || !complete() || !db_->stamp().sameCommits(readFrom_))
        return;
    db_->searchCaches().keepEntryOrder(table_, std::move(ids_));
    ids_.clear();
}

bool TableRows::takeKeptOrder() {
    std::optional<RowOrder> order = db_->searchCaches().takeEntryOrder(table_);
    if (!order)
        return false;
    takeWholeOrder(std::move(*order));
    return true;
}

// Our own write: what the worker reads would be dropped.
void TableRows::dropOrderAhead() {
    if (orderAhead_) {
        orderAhead_.reset();
        orderWanted_ = true;
    }
}

} // namespace store
