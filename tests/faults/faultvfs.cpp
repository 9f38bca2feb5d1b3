/*
 * Slips a layer between the SQLite engine and its default file layer. After installFaultVfs() has
 * run, xOpen wraps each file the engine opens through this layer, and the methods table passes its
 * calls to the wrapped file. Writes, truncates, syncs and deletions first ask fault(), which
 * counts them against the one shared Injection and decides whether they go ahead, fail or end the
 * process. Install before opening the connections under test, since a connection keeps the layer
 * it was opened with.
 */
#include "faultvfs.h"

#include <csignal>
#include <cstddef>
#include <unistd.h>

namespace faults {
namespace {

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs faultVfs;

// The engine only knows sqlite3_file pointers, so base must stay the first member for the casts to
// and from FaultFile to hold.
struct FaultFile {
    sqlite3_file base;
    sqlite3_file* real; // the wrapped file, right behind this struct
};

sqlite3_file* real(sqlite3_file* f) {
    return reinterpret_cast<FaultFile*>(f)->real;
}

// True when this call is to fail; a kill does not come back.
bool fault() {
    Injection& in = injection();
    if (in.action == Injection::Action::None)
        return false;
    // The count goes up even when the call is let through. With after = 2, calls 0 and 1 pass and
    // the third faults; if not persistent, the fourth passes again because failures is then 1.
    if (in.calls++ < in.after || (!in.persistent && in.failures > 0))
        return false;
    // The callers ask before touching the file, so the fatal call itself is never carried out, and
    // SIGKILL leaves no chance to roll back.
    if (in.action == Injection::Action::Kill)
        ::kill(::getpid(), SIGKILL);
    ++in.failures;
    return true;
}

// SQLITE_FULL replaces the caller's own kind; with any other code the kind is returned.
int failure(int ioerrKind) {
    return injection().code == SQLITE_FULL ? SQLITE_FULL : ioerrKind;
}

int xClose(sqlite3_file* f) {
    return real(f)->pMethods->xClose(real(f));
}
int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 at) {
    return real(f)->pMethods->xRead(real(f), p, n, at);
}
int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 at) {
    if (fault())
        return failure(SQLITE_IOERR_WRITE);
    return real(f)->pMethods->xWrite(real(f), p, n, at);
}
int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
    if (fault())
        return failure(SQLITE_IOERR_TRUNCATE);
    return real(f)->pMethods->xTruncate(real(f), size);
}
// The tests stop processes, never the machine: what was written is safe in
// the system's cache, and not waiting for the disk keeps a sweep quick.
int xSync(sqlite3_file*, int) {
    if (fault())
        return failure(SQLITE_IOERR_FSYNC);
    return SQLITE_OK;
}
int xFileSize(sqlite3_file* f, sqlite3_int64* size) {
    return real(f)->pMethods->xFileSize(real(f), size);
}
int xLock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xLock(real(f), level);
}
int xUnlock(sqlite3_file* f, int level) {
    return real(f)->pMethods->xUnlock(real(f), level);
}
int xCheckReservedLock(sqlite3_file* f, int* out) {
    return real(f)->pMethods->xCheckReservedLock(real(f), out);
}
int xFileControl(sqlite3_file* f, int op, void* arg) {
    return real(f)->pMethods->xFileControl(real(f), op, arg);
}
int xSectorSize(sqlite3_file* f) {
    return real(f)->pMethods->xSectorSize(real(f));
}
int xDeviceCharacteristics(sqlite3_file* f) {
    return real(f)->pMethods->xDeviceCharacteristics(real(f));
}
int xShmMap(sqlite3_file* f, int region, int size, int extend, void volatile** p) {
    return real(f)->pMethods->xShmMap(real(f), region, size, extend, p);
}
int xShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
}
void xShmBarrier(sqlite3_file* f) {
    real(f)->pMethods->xShmBarrier(real(f));
}
int xShmUnmap(sqlite3_file* f, int deleteFlag) {
    return real(f)->pMethods->xShmUnmap(real(f), deleteFlag);
}
int xFetch(sqlite3_file* f, sqlite3_int64 at, int n, void** p) {
    return real(f)->pMethods->xFetch(real(f), at, n, p);
}
int xUnfetch(sqlite3_file* f, sqlite3_int64 at, void* p) {
    return real(f)->pMethods->xUnfetch(real(f), at, p);
}

const sqlite3_io_methods methods = {
    3,
    xClose,
    xRead,
    xWrite,
    xTruncate,
    xSync,
    xFileSize,
    xLock,
    xUnlock,
    xCheckReservedLock,
    xFileControl,
    xSectorSize,
    xDeviceCharacteristics,
    xShmMap,
    xShmLock,
    xShmBarrier,
    xShmUnmap,
    xFetch,
    xUnfetch,
};

int xOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
    auto* f = reinterpret_cast<FaultFile*>(file);
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    const int rc = realVfs->xOpen(realVfs, name, f->real, flags, outFlags);
    // The engine calls xClose whenever pMethods is set, even after a failed open, so this follows
    // what the real layer left.
    f->base.pMethods = f->real->pMethods ? &methods : nullptr;
    return rc;
}

int xDelete(sqlite3_vfs*, const char* name, int) {
    if (fault())
        return failure(SQLITE_IOERR_DELETE);
    // Passing 0 drops the engine's request to sync the directory, in line with xSync.
    return realVfs->xDelete(realVfs, name, 0);
}

} // namespace

Injection& injection() {
    static Injection in;
    return in;
}

void installFaultVfs() {
    // A second pass would find this layer as the default and make it wrap itself, so xOpen would
    // call itself without end.
    if (realVfs)
        return;
    realVfs = sqlite3_vfs_find(nullptr);
    // The rest of the default layer serves as it is; its functions get its
    // own data through the copied fields.
    faultVfs = *realVfs;
    // The engine allocates this many bytes per file, which must hold both the wrapper and the real
    // file behind it.
    faultVfs.szOsFile = int(sizeof(FaultFile)) + realVfs->szOsFile;
    faultVfs.zName = "faults";
    faultVfs.pNext = nullptr;
    faultVfs.xOpen = xOpen;
    faultVfs.xDelete = xDelete;
    sqlite3_vfs_register(&faultVfs, 1);
}

} // namespace faults
