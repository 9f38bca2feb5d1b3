// A file layer for the engine that lets a test fail, or kill the process at,
// the engine's Nth write: it wraps the default one and becomes the default,
// so every connection of the process goes through it, the store's and the
// data command's included. It counts each write, sync and truncate of any
// file and each file deletion (how a transaction's journal is done away
// with). Syncs go no further than the system's cache.
#pragma once

#include <sqlite3.h>

namespace faults {

struct Injection {
    enum class Action { None, Fail, Kill };
    Action action = Action::None;
    int after = 0;           // counted calls let through first
    int code = SQLITE_IOERR; // SQLITE_IOERR (each call gives its own kind) or SQLITE_FULL
    bool persistent = true;  // every call from then on fails, as on a full disk
    int calls = 0;           // counted so far
    int failures = 0;        // faults given

    void arm(Action a, int n, int c = SQLITE_IOERR, bool keep = true) {
        *this = Injection{a, n, c, keep, 0, 0};
    }
    void lift() { action = Action::None; }
};

// The injection in force; inactive until armed.
Injection& injection();

// Registers the layer as the default, once.
void installFaultVfs();

} // namespace faults
