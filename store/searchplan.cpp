#include "searchplan.h"

#include "backgroundread.h"
#include "engine.h"
#include "meanings.h"
#include "schema.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace store {

struct SearchCaches::Impl {
    Database* db = nullptr;

    struct Kept {
        FileStamp stamp;
        std::shared_ptr<const std::vector<qint64>> rowids;
    };
    QHash<QString, Kept> kept;
    // Rowids being read ahead on a worker, by statement.
    struct Ahead {
        std::shared_ptr<std::vector<qint64>> rowids;
        std::unique_ptr<BackgroundRead> read;
    };
    std::map<QString, Ahead> ahead;
    void takeRowidsAhead(const QString& sql);

    // The folded meanings, and the state of the file they were read in.
    std::unique_ptr<FoldedMeanings> meanings;
    bool meaningsTooLarge = false;
    FileStamp meaningsStamp;
    std::vector<qint64> touched; // rows of the word table this connection wrote since
    bool touchedMany = false;
    // A read of the meanings begun ahead on worker threads, a part of the
    // rowids each, and the state of the file it began in.
    struct Pending {
        std::vector<std::shared_ptr<FoldedMeanings>> parts;
        std::vector<std::unique_ptr<BackgroundRead>> reads;
        FileStamp stamp;
    };
    std::unique_ptr<Pending> pending;

    struct KeptCount {
        QString table;
        FileStamp stamp;
        qsizetype count = 0;
    };
    KeptCount count;

    bool readAhead(const FileStamp& now, bool wait);
    void beginReading(qint64 expectedBytes);
};

SearchCaches::SearchCaches(Database& db) : d(std::make_unique<Impl>()) {
    d->db = &db;
    // Notes the rows of the word table this connection writes, so that what
    // is held of them can be read again.
    db.onRowWritten([i = d.get()](std::string_view table, qint64 rowid) {
        if ((!i->meanings && !i->pending) ||
            QLatin1StringView(table).compare(QLatin1StringView(kTableName), Qt::CaseInsensitive))
            return;
        if (i->touched.size() >= 4096)
            i->touchedMany = true;
        else
            i->touched.push_back(rowid);
    });
}

SearchCaches::~SearchCaches() {
    d->db->onRowWritten({});
}

void SearchCaches::readRowidsAhead(const QString& sql) {
    if (const auto it = d->kept.constFind(sql);
        it != d->kept.cend() && it->rowids && it->stamp == d->db->stamp())
        return;
    if (const auto it = d->ahead.find(sql);
        it != d->ahead.end() && it->second.read->current(*d->db))
        return;
    auto rowids = std::make_shared<std::vector<qint64>>();
    try {
        auto read = std::make_unique<BackgroundRead>(*d->db, [rowids, sql](Connection& worker) {
            Statement st = worker.prepare(sql);
            while (st.step())
                rowids->push_back(st.int64(0));
        });
        d->ahead[sql] = {std::move(rowids), std::move(read)};
    } catch (const std::exception&) {
        // Read when asked for.
    }
}

// Keeps what a worker read when no commit came since it began.
void SearchCaches::Impl::takeRowidsAhead(const QString& sql) {
    const auto it = ahead.find(sql);
    if (it == ahead.end())
        return;
    Ahead a = std::move(it->second);
    ahead.erase(it);
    if (a.read->waitCurrent(*db))
        kept[sql] = {a.read->stamp(), std::move(a.rowids)};
}

std::shared_ptr<const std::vector<qint64>> SearchCaches::keptRowidsIfCurrent(const QString& sql) {
    d->takeRowidsAhead(sql);
    const auto it = d->kept.constFind(sql);
    if (it == d->kept.cend() || !it->rowids || it->stamp != d->db->stamp())
        return nullptr;
    return it->rowids;
}

std::shared_ptr<const std::vector<qint64>> SearchCaches::keptRowids(const QString& sql) {
    // Another program's commit moves data_version, a write of ours the
    // connection's count of changes.
    d->takeRowidsAhead(sql);
    const FileStamp now = d->db->stamp();
    Impl::Kept& k = d->kept[sql];
    if (k.rowids && k.stamp == now)
        return k.rowids;
    auto rowids = std::make_shared<std::vector<qint64>>();
    Statement st = d->db->prepare(sql);
    while (st.step())
        rowids->push_back(st.int64(0));
    k = {now, std::move(rowids)};
    return k.rowids;
}

bool SearchCaches::readFoldedMeaningsAhead() {
    return d->readAhead(d->db->stamp(), false);
}

std::optional<qsizetype> SearchCaches::keptCount(const QString& table) {
    if (d->count.table != table || d->count.stamp != d->db->stamp())
        return std::nullopt;
    return d->count.count;
}

void SearchCaches::keepCount(const QString& table, const FileStamp& stamp, qsizetype count) {
    d->count = {table, stamp, count};
}

// The parts a read is split into: as many as cores that read them at once.
constexpr int kMeaningParts = 2;

void SearchCaches::Impl::beginReading(qint64 expectedBytes) {
    auto p = std::make_unique<Pending>();
    qint64 low = 0, high = -1;
    if (const auto range = rowidRange(*db, QLatin1String(kTableName)))
        std::tie(low, high) = *range;
    // Our own writes from here on are read again once the parts are joined;
    // rows past the range are ours, and taken as such.
    touched.clear();
    touchedMany = false;
    const qint64 span = high >= low ? (high - low) / kMeaningParts + 1 : 0;
    for (int i = 0; i < kMeaningParts; ++i) {
        const qint64 first = low + i * span;
        const qint64 last = i + 1 == kMeaningParts ? std::numeric_limits<qint64>::max()
                                                   : std::min(high, first + span - 1);
        auto part = std::make_shared<FoldedMeanings>();
        part->beginPart(i == 0 ? std::numeric_limits<qint64>::min() : first, last,
                        std::max<qint64>(0, std::min(high, last) - first + 1),
                        expectedBytes / kMeaningParts);
        p->parts.push_back(part);
        // Short transactions, so that a write of the program waits for one
        // of them at most, never for the whole read.
        p->reads.push_back(std::make_unique<BackgroundRead>(*db, [part](Connection& worker) {
            while (!part->readMore(worker, 50)) {
            }
        }));
    }
    p->stamp = p->reads.front()->stamp();
    pending = std::move(p);
}

// Another program's commit (now is the file's stamp): a read begun before
// it starts again. Our own writes meanwhile are noted as touched rows, so
// only the commits are compared. Waits for a read under way only when told
// to.
bool SearchCaches::Impl::readAhead(const FileStamp& now, bool wait) {
    if ((meanings || meaningsTooLarge) && now.sameCommits(meaningsStamp))
        return true;
    try {
        if (!pending || !pending->stamp.sameCommits(now)) {
            pending.reset();
            const qint64 estimate = FoldedMeanings::estimateBytes(*db);
            if (estimate < 0 || estimate > kFoldedMeaningsBudget) {
                meanings.reset();
                meaningsTooLarge = true;
                meaningsStamp = now;
                return true;
            }
            beginReading(estimate);
            if (!wait)
                return false;
        }
        for (const auto& read : pending->reads) {
            if (!wait && !read->finished())
                return false;
        }
        for (const auto& read : pending->reads) {
            if (!read->wait())
                throw Error(read->error());
        }
        // A commit by another program while the workers read: their
        // snapshots may be older than the file, so read again.
        if (const FileStamp later = db->stamp(); !later.sameCommits(pending->stamp)) {
            pending.reset();
            return readAhead(later, wait);
        }
        std::unique_ptr<Pending> p = std::move(pending);
        auto whole = std::make_unique<FoldedMeanings>(std::move(*p->parts.front()));
        for (size_t i = 1; i < p->parts.size(); ++i)
            whole->append(std::move(*p->parts[i]));
        meanings = std::move(whole);
        meaningsTooLarge = false;
        meaningsStamp = p->stamp;
    } catch (const std::exception&) {
        // The search falls back to the engine, which reports what is wrong.
        pending.reset();
        meanings.reset();
        meaningsTooLarge = false;
        meaningsStamp = {};
    }
    return true;
}

const FoldedMeanings* SearchCaches::foldedMeanings() {
    const FileStamp now = d->db->stamp();
    d->readAhead(now, true);
    if (!now.sameCommits(d->meaningsStamp) || d->meaningsTooLarge) {
        // A few words more or less do not change that verdict.
        d->meaningsStamp.changes = now.changes;
        return nullptr;
    }
    if (now == d->meaningsStamp)
        return d->meanings.get();
    // Our own writes since: the rows are known.
    bool updated = false;
    try {
        updated = !d->touchedMany && !d->touched.empty() && d->meanings->update(*d->db, d->touched);
    } catch (const Error&) {
        updated = false;
    }
    d->touched.clear();
    d->touchedMany = false;
    if (updated) {
        d->meaningsStamp.changes = now.changes;
        return d->meanings.get();
    }
    // Too much changed: everything is read again.
    d->meanings.reset();
    d->meaningsStamp = {};
    d->readAhead(now, true);
    return now.sameCommits(d->meaningsStamp) ? d->meanings.get() : nullptr;
}

namespace {

std::vector<qint64> filteredRowids(const SearchPlan& plan, Database& db) {
    if (!plan.containsText.isEmpty()) {
        if (const auto needle = FoldedMeanings::needle(plan.containsText)) {
            if (const FoldedMeanings* meanings = db.searchCaches().foldedMeanings())
                return meanings->matching(*needle);
        }
    }
    Statement filter = db.prepareOnce(plan.filterSql);
    for (const auto& [name, text] : plan.params)
        filter.bind(name, text);
    std::vector<qint64> found;
    while (filter.step())
        found.push_back(filter.int64(0));
    return found;
}

std::vector<qint64> plannedRowids(const SearchPlan& plan, Database& db) {
    std::vector<qint64> found = filteredRowids(plan, db);
    if (found.empty())
        return found;
    // A walk through an order already kept costs a few nanoseconds a
    // word, the engine's sort a few microseconds a match.
    auto kept = db.searchCaches().keptRowidsIfCurrent(plan.orderSql);
    if ((!kept || found.size() * 500 < kept->size()) && qint64(found.size()) <= plan.walkAbove) {
        QByteArray list = "[";
        for (const qint64 id : found)
            list += QByteArray::number(id) + ',';
        list.back() = ']';
        Statement sort = db.prepare(plan.sortSql);
        sort.bind(1, QString::fromLatin1(list));
        std::vector<qint64> ordered;
        ordered.reserve(found.size());
        while (sort.step())
            ordered.push_back(sort.int64(0));
        return ordered;
    }
    // A walk through the index in order costs a few bytes a word, where
    // the engine's sort of a large answer computes every sort key.
    if (!kept)
        kept = db.searchCaches().keptRowids(plan.orderSql);
    const auto [lowest, highest] = std::minmax_element(found.begin(), found.end());
    const qint64 low = *lowest;
    const qint64 span = *highest - low + 1;
    std::vector<bool> in;
    if (span <= qint64(64) * qint64(found.size()) || span <= qint64(16) * qint64(kept->size()))
        in.resize(size_t(span));
    if (in.empty()) {
        std::sort(found.begin(), found.end());
    } else {
        for (const qint64 id : found)
            in[size_t(id - low)] = true;
    }
    const auto holds = [&](qint64 id) {
        if (in.empty())
            return std::binary_search(found.begin(), found.end(), id);
        return id >= low && id - low < span && in[size_t(id - low)];
    };
    std::vector<qint64> ordered;
    ordered.reserve(found.size());
    for (const qint64 id : *kept) {
        if (holds(id))
            ordered.push_back(id);
    }
    return ordered;
}

} // namespace

std::shared_ptr<const std::vector<qint64>> SearchPlan::rowids(Database& db) const {
    if (filterSql.isEmpty())
        return db.searchCaches().keptRowidsIfCurrent(orderSql);
    return std::make_shared<const std::vector<qint64>>(plannedRowids(*this, db));
}

} // namespace store
