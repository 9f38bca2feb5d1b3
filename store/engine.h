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

namespace store {

class SearchCaches;
struct BackgroundReadState;

// Throws Error when an open file is not a word table this version can read:
// not a database, the previous program's table, or indexes an earlier
// version made (the message names the command that mends it).
void checkWordTableFile(Connection& db);

class Database : public Connection {
public:
    // The connection of a data directory: the file <directory>/lekvor_tablo.DB
    // opened read-write (never created), or read-only when the engine can
    // only give that. Opened on first use and shared while anyone holds it.
    // Throws Error (missing file, not a database, the previous program's
    // table or a file whose indexes an earlier version made: then the
    // message names the command that brings it up to date) or BusyError.
    static std::shared_ptr<Database> open(const QString& directory);
    // The connection open to the directory, or null when no view holds one.
    static std::shared_ptr<Database> find(const QString& directory);

    ~Database();

    // What the searches of this connection keep between them (searchplan.h).
    SearchCaches& searchCaches();

    // Our own writes: called with a row's rowid just before this program
    // changes or deletes it, so that open results can keep what they showed.
    using WriteWatcher = std::function<void(qint64 rowid)>;
    int watchWrites(WriteWatcher watcher);
    void unwatchWrites(int id);
    void aboutToWrite(qint64 rowid);

    // A read of this file begun on a worker thread (backgroundread.h): it is
    // stopped, and its thread ended, when this connection closes.
    void adoptRead(const std::shared_ptr<BackgroundReadState>& read);

private:
    explicit Database(const QString& directory);
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace store
