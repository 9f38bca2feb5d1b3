// How the search view's rows are found and put in order, and what the
// searches of a data directory keep between them. search.h makes the
// statement and chooses the plan; the dataset only takes the plan's rowids.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace store {

class Database;
class FoldedMeanings;
struct FileStamp;

// The most memory the folded meanings may take (meanings.h); a larger table
// is searched through its meaning index instead.
inline constexpr qint64 kFoldedMeaningsBudget = qint64(160) << 20;

// Another way to a statement's own answer, for a statement that selects
// rowids only and whose engine sort of a large answer costs more than the
// search. filterSql selects the same rowids in any order, with params. Up to
// walkAbove of them, sortSql puts them in order (its ?1 is bound to them as
// a JSON array); past that, they are taken in the order in which orderSql
// lists every rowid of the table. Without filterSql, the answer is
// orderSql's. orderSql's answer must follow from the table alone: it is
// kept while the file stays as it was. containsText, when set, is a text
// whose meaning search ("Anlam1 LIKE '%text%' OR Anlam2 LIKE '%text%'")
// filterSql is: its rows are then found in the folded meanings when the
// connection holds them.
struct SearchPlan {
    QString filterSql;
    QString sortSql;
    QString orderSql;
    qint64 walkAbove = 0;
    QString containsText = {};
    QList<QPair<QString, QString>> params = {};

    // The answer's rowids, in order. Null for the whole table (no filterSql)
    // when its order is not kept: the caller reads it as the entry view
    // does, as far as it is shown. Throws Error.
    std::shared_ptr<const std::vector<qint64>> rowids(Database& db) const;
};

// What the searches of one connection keep while the file stays as it was
// (no write on this connection, no other program's commit): orders of the
// whole table, the folded meanings, and the table's count that the entry
// view and "*" take up. Database::searchCaches() gives the connection's own.
class SearchCaches {
public:
    explicit SearchCaches(Database& db);
    ~SearchCaches();
    SearchCaches(const SearchCaches&) = delete;
    SearchCaches& operator=(const SearchCaches&) = delete;

    // The rowids a select of rowids only lists, for statements whose answer
    // follows from the table alone, such as the whole table in the
    // program's order.
    std::shared_ptr<const std::vector<qint64>> keptRowids(const QString& sql);
    // The same, but only when they are kept and still hold: null otherwise.
    std::shared_ptr<const std::vector<qint64>> keptRowidsIfCurrent(const QString& sql);
    // Begins reading them on a worker thread (backgroundread.h), for the
    // two above to take up while the file stays as it was (waiting for the
    // rest when asked before it is done).
    void readRowidsAhead(const QString& sql);

    // Both meanings of every word folded as LIKE folds them (meanings.h),
    // read at the first call (or taken from the read begun ahead, waiting
    // for the rest of it) and then kept; this connection's own writes are
    // read again row by row. Null when they would take more than
    // kFoldedMeaningsBudget (judged once for each state of the file) or
    // cannot be read. Valid until the next call.
    const FoldedMeanings* foldedMeanings();
    // Reads the folded meanings ahead, so that the first meaning search
    // finds them read: the first call begins the read on worker threads
    // (backgroundread.h), a part of the table each, and a later one takes
    // it up once it is done. Never waits. True when nothing is left to read
    // (read, judged too large, or unreadable). Another program's commit
    // meanwhile has the read begin again.
    bool readFoldedMeaningsAhead();

    // The count of a table (its name quoted) kept with keepCount(), while
    // the file stays as it was: "*" again, or the entry view opened again,
    // need not count ten million words again. None otherwise.
    std::optional<qsizetype> keptCount(const QString& table);
    // Keeps the table's count as counted in the file of that stamp (taken
    // before the count began); it forgets the count of any other table.
    void keepCount(const QString& table, const FileStamp& stamp, qsizetype count);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
