// A read of the word table on a worker thread, on a read-only connection of
// its own, so that a long read (the table's count, the folded meanings)
// does not hold up the event loop, and two of them use two cores.
//
// What the worker read is the main connection's state only if no commit
// came between: the main connection's stamp (connection.h: another
// program's commits and its own writes) is taken just before the worker
// begins, and compared by the caller when it takes the result up. Equal
// means the worker's snapshot is the file as the main connection sees it
// now; otherwise the result is dropped.
#pragma once

#include "connection.h"

#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace store {

class Database;
struct BackgroundReadState;

class BackgroundRead {
public:
    // Gets the worker's connection. Throws Error, which the worker keeps.
    using Job = std::function<void(Connection& db)>;

    // Starts job at once on a new thread. The read stops when db closes, or
    // when this goes away, whichever comes first.
    BackgroundRead(Database& db, Job job);
    ~BackgroundRead(); // stops the job and waits for its thread
    BackgroundRead(const BackgroundRead&) = delete;
    BackgroundRead& operator=(const BackgroundRead&) = delete;

    // The main connection's stamp when the read began.
    const FileStamp& stamp() const { return stamp_; }
    // No commit, another program's or db's own, came since the read began.
    bool current(Connection& db) const;

    bool finished() const;
    // Waits for the job: true when it ran to its end and what it read is
    // still db's state now, so the caller may keep it.
    bool waitCurrent(Connection& db);
    // Waits for the job's end: true when it ran to its end, false when it
    // failed or was stopped.
    bool wait();
    // The engine's text when the job failed.
    QString error() const;

private:
    std::shared_ptr<BackgroundReadState> state_;
    FileStamp stamp_;
};

// For the connection's closing: stops the read and waits for its thread.
void stopBackgroundRead(BackgroundReadState& read);

} // namespace store
