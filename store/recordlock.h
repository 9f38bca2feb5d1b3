// Record locks: while a word is being edited, the view that edits it holds
// its lock, and no other view of ours, in this program or another, may edit
// or delete it until the edit is posted or cancelled.
//
// A lock is an open-file-description lock (F_OFD_SETLK) on one byte of the
// file beside the word table named like it with "-lock" added
// (lekvor_tablo.DB-lock): the byte at the record's rowid. The file holds no
// data; only its locks matter. Why this holds on Linux:
// - The kernel drops the locks of an open file description when its last
//   descriptor is closed, and it closes every descriptor of a process that
//   ends, however it ends: closing the view, the program's end, a crash and
//   kill -9 alike. A lock never outlives its program, and nothing is left
//   to clean up.
// - Unlike the classic fcntl locks, which belong to the process and all go
//   when any descriptor of the file is closed, these belong to one
//   descriptor: nothing else the program opens or closes drops them, and
//   two views in one process exclude each other as two programs do. The
//   engine's own locks are on the table file, so the two never meet.
// - The descriptor is close-on-exec: a program started from ours inherits
//   no lock.
// - Locks are only tried, never waited for, so no two programs can wait on
//   each other.
//
// Who takes them: store::Table, which the word entry window and every other
// user of the store edits through. A view that can only read opens no lock
// file and blocks no one. The data command's writes add words (import) or
// make indexes again (upgrade); they change no stored word, so like an
// insert they take no record's lock. Programs that ignore the file (the
// stock sqlite3 shell) are not held back by it; the check at post ("changed
// or deleted since it was read") stays the guard against them.
//
// The file: made by the first program that edits, with the table's read and
// write bits and the table's group (a group-shared table in a setgid folder
// gives the folder's group by itself), so every user who may write the table
// may lock its records. It is never followed through a symbolic link, and a
// name that is not a plain file is refused. An existing file is used as it
// is and never changed.
//
// On a network file system the locks go to the server where the file
// system forwards byte-range locks (NFSv4, NFSv3 with its lock daemon, SMB):
// they hold between machines, and the locks of a machine that dies go when
// the server notices (an NFSv4 lease, some 90 seconds). Where locks stay on
// the client (NFS mounted with nolock or local_lock, sshfs and other FUSE
// file systems that keep them local), they hold only between programs on
// one machine, and between machines only the check at post guards the
// words; the database engine itself asks for a local file system. Where the
// file system refuses byte-range locks altogether (ENOLCK, as NFS without
// its lock daemon gives), words are edited as without locks, and the check
// at post is the only guard.
#pragma once

#include <QString>

namespace store {

class RecordLocks {
public:
    // The locks of the word table in tableFile (an absolute path). Nothing is
    // opened until the first lock is taken.
    explicit RecordLocks(const QString& tableFile);
    ~RecordLocks(); // drops every lock still held
    RecordLocks(const RecordLocks&) = delete;
    RecordLocks& operator=(const RecordLocks&) = delete;

    // Takes the record's lock; LockError when another view holds it, Error
    // when the lock file cannot be opened or made. Taking a lock this object
    // holds already is no error.
    void lock(qint64 rowid);
    void unlock(qint64 rowid);

    QString lockFile() const { return lockFile_; }

private:
    void openFile();

    QString tableFile_;
    QString lockFile_;
    int fd_ = -1;
    bool unsupported_ = false; // the file system keeps no locks
};

// The lock file of a word table.
QString recordLockFile(const QString& tableFile);

// Whether any view of any program holds a record's lock on the table, and
// the rowids of those it can tell (for checks after a run). A table without
// a lock file has none.
bool recordsLocked(const QString& tableFile, QList<qint64>* rowids = nullptr);

} // namespace store
