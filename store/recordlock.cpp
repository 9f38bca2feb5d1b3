#include "recordlock.h"

#include "error.h"

#include <QDir>
#include <QFile>
#include <QList>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace store {
namespace {

// One byte a rowid. Negative rowids (which the engine allows and never gives
// by itself) share their byte with a large positive one: a needless refusal
// at worst, never a missed one.
off_t byteOf(qint64 rowid) {
    return off_t(rowid & std::numeric_limits<qint64>::max());
}

QString fileLine(const QString& path) {
    return QStringLiteral("\nFile: ") + QDir::toNativeSeparators(path);
}

Error systemError(const QString& what, const QString& path, int error) {
    return Error(what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)) +
                 fileLine(path));
}

// A file this program just made gets what the table has: its group (where
// the folder's setgid bit has not given it already) and its read and write
// bits, so that whoever may write the table may lock its records.
void shareLikeTable(int fd, const QString& tableFile) {
    struct stat table {};
    if (::stat(QFile::encodeName(tableFile).constData(), &table) != 0)
        return;
    struct stat made {};
    if (::fstat(fd, &made) == 0 && made.st_gid != table.st_gid) {
        // Only a member of the table's group may give it; others keep theirs.
        [[maybe_unused]] const int ignored = ::fchown(fd, uid_t(-1), table.st_gid);
    }
    ::fchmod(fd, table.st_mode & 0666);
}

int tryLock(int fd, short type, off_t at) {
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    return ::fcntl(fd, F_OFD_SETLK, &fl);
}

} // namespace

QString recordLockFile(const QString& tableFile) {
    return tableFile + QStringLiteral("-lock");
}

RecordLocks::RecordLocks(const QString& tableFile)
    : tableFile_(tableFile), lockFile_(recordLockFile(tableFile)) {}

RecordLocks::~RecordLocks() {
    if (fd_ >= 0)
        ::close(fd_);
}

void RecordLocks::openFile() {
    const QByteArray path = QFile::encodeName(lockFile_);
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    // A file another program is making may for a moment lack the bits it
    // gets from the table: a refusal then is tried again a few times.
    for (int attempt = 0; fd < 0; ++attempt) {
        fd = ::open(path.constData(), kFlags);
        if (fd >= 0)
            break;
        const int error = errno;
        if (error == ENOENT) {
            // Made afresh, never through a name that exists (a link included).
            fd = ::open(path.constData(), kFlags | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) {
                shareLikeTable(fd, tableFile_);
                break;
            }
            const int made = errno;
            if (made == EEXIST && attempt < 20)
                continue;
            if (made == EACCES || made == EROFS)
                throw Error(QStringLiteral("The folder of the word table is read-only: the "
                                           "database engine writes a journal file beside the "
                                           "table while it changes it, and the program a lock "
                                           "file while a word is edited (%1).")
                                .arg(QString::fromLocal8Bit(std::strerror(made))) +
                            fileLine(lockFile_));
            throw systemError(QStringLiteral("Cannot make the lock file of the word table"),
                              lockFile_, made);
        }
        if (error == EACCES && attempt < 20) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        if (error == ELOOP)
            throw Error(QStringLiteral("The lock file of the word table is a symbolic link, "
                                       "which is not followed: no word can be locked for "
                                       "editing. Remove it, and the program makes the file "
                                       "again.") +
                        fileLine(lockFile_));
        throw systemError(QStringLiteral("Cannot open the lock file of the word table"), lockFile_,
                          error);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw Error(QStringLiteral("The lock file of the word table is not a plain file: no "
                                   "word can be locked for editing.") +
                    fileLine(lockFile_));
    }
    fd_ = fd;
}

void RecordLocks::lock(qint64 rowid) {
    if (unsupported_)
        return;
    if (fd_ < 0)
        openFile();
    if (tryLock(fd_, F_WRLCK, byteOf(rowid)) == 0)
        return;
    const int error = errno;
    // A file system that keeps no locks at all: editing goes on as without
    // them, the check at post still guarding the words.
    if (error == ENOLCK || error == EINVAL || error == EOPNOTSUPP || error == ENOSYS) {
        unsupported_ = true;
        return;
    }
    if (error == EAGAIN || error == EACCES)
        throw LockError(QStringLiteral("The word is locked: another program is editing it. It "
                                       "can be changed once that program has posted or "
                                       "cancelled its edit.") +
                        fileLine(tableFile_));
    throw systemError(QStringLiteral("Cannot lock the word for editing"), lockFile_, error);
}

void RecordLocks::unlock(qint64 rowid) {
    if (fd_ >= 0)
        tryLock(fd_, F_UNLCK, byteOf(rowid));
}

bool recordsLocked(const QString& tableFile, QList<qint64>* rowids) {
    const int fd = ::open(QFile::encodeName(recordLockFile(tableFile)).constData(),
                          O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    bool any = false;
    for (off_t from = 0;;) {
        struct flock fl {};
        fl.l_type = F_WRLCK;
        fl.l_whence = SEEK_SET;
        fl.l_start = from;
        fl.l_len = 0; // to the end of any file
        if (::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK)
            break;
        any = true;
        if (!rowids)
            break;
        for (off_t at = fl.l_start; at < fl.l_start + fl.l_len; ++at)
            rowids->append(qint64(at));
        if (fl.l_len == 0)
            break;
        from = fl.l_start + fl.l_len;
    }
    ::close(fd);
    return any;
}

} // namespace store
