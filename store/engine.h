// The engine layer: one connection to the word table per data directory,
// shared by every dataset of that directory, with the text rules registered,
// a short busy wait, and engine failures turned into store::Error.
//
// No statement stays pending between calls: a pending read holds a shared
// lock that would block other programs' writes. Statements are stepped to
// the end (or as far as needed) and reset before the call returns.
#pragma once

#include "connection.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace store {

class FoldedMeanings;

// Throws Error when an open file is not a word table this version can read:
// not a database, the previous program's table, or indexes an earlier
// version made (the message names the command that mends it).
void checkWordTableFile(Connection& db);

// The most memory the folded meanings may take (meanings.h); a larger table
// is searched through its meaning index instead.
inline constexpr qint64 kFoldedMeaningsBudget = qint64(160) << 20;

class Database : public Connection {
public:
    // The connection of a data directory: the file <directory>/lekvor_tablo.DB
    // opened read-write (never created), or read-only when the engine can
    // only give that. Opened on first use and shared while anyone holds it.
    // Throws Error (missing file, not a database, the previous program's
    // table or a file whose indexes an earlier version made: then the
    // message names the command that brings it up to date) or BusyError.
    static std::shared_ptr<Database> open(const QString& directory);

    ~Database();

    // The rowids a select of rowids only lists, kept while the file stays
    // as it was (no write on this connection, no other program's commit),
    // for statements whose answer follows from the table alone, such as the
    // whole table in the program's order.
    std::shared_ptr<const std::vector<qint64>> keptRowids(const QString& sql);
    // The same, but only when they are kept and still hold: null otherwise.
    std::shared_ptr<const std::vector<qint64>> keptRowidsIfCurrent(const QString& sql);

    // Both meanings of every word folded as LIKE folds them (meanings.h),
    // read at the first call and then kept while the file stays as it was;
    // this connection's own writes are read again row by row. Null when
    // they would take more than kFoldedMeaningsBudget (judged once for each
    // state of the file) or cannot be read. Valid until the next call.
    const FoldedMeanings* foldedMeanings();
    // Reads the folded meanings ahead, for about the given time, so that the
    // first meaning search finds them read: true when nothing is left to
    // read (read, judged too large, or unreadable). For idle time; a read
    // begun here goes on where it stopped while the file stays as it was.
    bool readFoldedMeaningsAhead(int milliseconds);

    // Our own writes: called with a row's rowid just before this program
    // changes or deletes it, so that open results can keep what they showed.
    using WriteWatcher = std::function<void(qint64 rowid)>;
    int watchWrites(WriteWatcher watcher);
    void unwatchWrites(int id);
    void aboutToWrite(qint64 rowid);

private:
    explicit Database(const QString& directory);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
