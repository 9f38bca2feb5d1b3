// The order of the steps is what keeps the directory safe. The program looks
// only for lekvor_tablo.DB, so at every moment that name must hold either the
// old table or the new one, and until the switch nothing the old table owns
// may be touched:
//
//   build    the new table is written as lekvor_tablo.DB.migrating beside
//            the old one (same file system, so the switch can be a rename);
//   check    it is read back: as many words as the reader gave, the engine's
//            integrity check, checkWordTable(); then it is flushed to disk;
//   backup   the backup folder is made (mkdir fails if it exists, so it is
//            ours) and every old file gets a second name in it: a hard link,
//            or a flushed copy where the file system has none;
//   switch   rename() puts the new file over lekvor_tablo.DB in one step;
//   remove   the old files' first names go; the backup keeps them.
//
// Stopped (even by kill -9) before the switch, the old files are all in place
// and untouched; what is left over is the .migrating file, which the next run
// removes, and perhaps a backup folder holding only second names, which the
// next run refuses and a person may delete. Stopped after it, the new table is
// in place and the old files are in the backup, some perhaps also still
// beside it. A failure before the switch undoes the steps taken.
#include "migrate.h"

#include "store/connection.h"
#include "store/schema.h"
#include "wordtable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using store::Error;

namespace tools {
namespace {

QString systemError() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString native(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// The files named lekvor_tablo.EXT, EXT one part and any case: the table, its
// memo file and the index, validity and form files that belong to it.
QStringList oldFiles(const QDir& dir) {
    QStringList names;
    const QString base = QLatin1String(store::kTableName);
    for (const QString& name :
         dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
        if (name.count(QLatin1Char('.')) == 1 && !name.endsWith(QLatin1Char('.')) &&
            name.section(QLatin1Char('.'), 0, 0).compare(base, Qt::CaseInsensitive) == 0)
            names << name;
    }
    return names;
}

// The old table's .DB file: lekvor_tablo.DB, or the one file of that name in
// other capitals (tables from older systems are often all capitals).
QString tableFileIn(const QDir& dir, const QStringList& names) {
    const QString exact = QLatin1String(store::kTableFile);
    if (names.contains(exact))
        return exact;
    QStringList found;
    for (const QString& name : names) {
        if (name.compare(exact, Qt::CaseInsensitive) == 0)
            found << name;
    }
    if (found.isEmpty())
        throw Error(QStringLiteral("%1: no word table here").arg(native(dir.filePath(exact))));
    if (found.size() > 1)
        throw Error(QStringLiteral("%1: holds %2; which is the word table cannot be told")
                        .arg(native(dir.path()), found.join(QStringLiteral(" and "))));
    return found.first();
}

void syncFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: %2").arg(native(path), file.errorString()));
    if (::fsync(file.handle()) != 0)
        throw Error(
            QStringLiteral("%1: cannot flush to disk: %2").arg(native(path), systemError()));
}

// Makes the renames and links of a directory last.
void syncDirectory(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("%1: %2").arg(native(path), systemError()));
    // Some file systems cannot flush a directory and need not.
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const QString error = systemError();
    ::close(fd);
    if (!synced)
        throw Error(QStringLiteral("%1: cannot flush to disk: %2").arg(native(path), error));
}

// Gives the file at from a second name, to.
void keepUnder(const QString& from, const QString& to) {
    if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return;
    if (errno != EPERM && errno != EXDEV && errno != EMLINK && errno != EOPNOTSUPP)
        throw Error(QStringLiteral("%1: cannot keep it as %2: %3")
                        .arg(native(from), native(to), systemError()));
    // No hard links here: a copy, flushed before the original may go.
    QFile source(from);
    if (!source.copy(to))
        throw Error(QStringLiteral("%1: cannot copy it to %2: %3")
                        .arg(native(from), native(to), source.errorString()));
    syncFile(to);
}

// Reads the new table back the way the program and the data command will.
void verify(const QString& file, qint64 wordsRead) {
    QStringList faults;
    try {
        store::Connection db(file, store::Connection::Mode::ReadOnly);
        store::Statement check = db.prepareOnce(QStringLiteral("PRAGMA integrity_check"));
        while (check.step()) {
            if (check.text(0) != QLatin1String("ok"))
                faults << check.text(0);
        }
    } catch (const Error& e) {
        faults << e.message();
    }

    const CheckReport report = checkWordTable(file);
    if (faults.isEmpty() && !report.usable)
        faults << report.problems;
    if (faults.isEmpty() && report.wordCount != wordsRead)
        faults << QStringLiteral("it holds %1 words, but %2 were read from the old table")
                      .arg(report.wordCount)
                      .arg(wordsRead);
    if (!faults.isEmpty())
        throw Error(QStringLiteral("%1: the new word table failed its check: %2")
                        .arg(native(file),
                             faults.first(qMin(faults.size(), 5)).join(QStringLiteral("; "))));
}

QString faultsText(const QString& source, const ImportResult& result) {
    QStringList lines;
    for (const SourceError& e : result.errors)
        lines << QStringLiteral("%1: record %2: %3").arg(native(source)).arg(e.line).arg(e.message);
    if (result.errorCount > result.errors.size())
        lines << QStringLiteral("%1: %2 more faults not shown")
                     .arg(native(source))
                     .arg(result.errorCount - result.errors.size());
    lines << QStringLiteral("%1: the table cannot go into the new format as it is (%2 %3)")
                 .arg(native(source))
                 .arg(result.errorCount)
                 .arg(result.errorCount == 1 ? QStringLiteral("fault") : QStringLiteral("faults"));
    return lines.join(QLatin1Char('\n'));
}

// One run, step by step. Until swap() every step can be undone, and going
// away before it undoes them: the copies in the backup folder and the
// folder, then the new table.
class Migration {
public:
    Migration(const QString& directory, int codePage, const MigrateStep& step)
        : codePage_(codePage), step_(step) {
        const QFileInfo dirInfo(directory);
        if (!dirInfo.isDir())
            throw Error(QStringLiteral("%1: no such directory").arg(native(directory)));
        dir_ = QDir(dirInfo.absoluteFilePath());
        table_ = dir_.filePath(QLatin1String(store::kTableFile));
        names_ = oldFiles(dir_);
        dbName_ = tableFileIn(dir_, names_);
        dbPath_ = dir_.filePath(dbName_);
        temp_ = dir_.filePath(QLatin1String(kMigratingFile));
        result_.backup = dir_.filePath(QLatin1String(kBackupFolder));
    }
    ~Migration() {
        if (swapped_)
            return;
        for (const QString& name : std::as_const(result_.kept))
            QFile::remove(QDir(result_.backup).filePath(name));
        if (backupMade_)
            dir_.rmdir(QLatin1String(kBackupFolder));
        if (built_) {
            QFile::remove(journal());
            QFile::remove(temp_);
        }
    }
    Migration(const Migration&) = delete;
    Migration& operator=(const Migration&) = delete;

    const MigrateResult& result() const { return result_; }

    // Whether the directory holds our table already; then the result tells
    // about it. Throws when it holds neither that nor an old table.
    bool convertedAlready();
    // The new table, beside the old one.
    void build();
    // The new table read back, and flushed to disk.
    void check();
    // Every old file given a second name in the backup folder.
    void keepOldFiles();
    // The new table put in the old one's place, in one step.
    void swap();
    // The old files' first names removed; what fails is told, not thrown.
    void removeOldNames();

private:
    void reach(const QString& name) const {
        if (step_)
            step_(name);
    }
    QString journal() const { return temp_ + QStringLiteral("-journal"); }

    int codePage_;
    const MigrateStep& step_;
    QDir dir_;
    QString table_;     // the new table's name
    QStringList names_; // the old files
    QString dbName_, dbPath_;
    QString temp_;
    ImportResult imported_;
    MigrateResult result_;
    bool built_ = false;
    bool backupMade_ = false;
    bool swapped_ = false;
};

bool Migration::convertedAlready() {
    if (isLegacyTable(dbPath_))
        return false;
    if (dbPath_ != table_)
        throw Error(QStringLiteral("%1: not a word table of the old format").arg(native(dbPath_)));
    const CheckReport report = checkWordTable(table_);
    if (!report.usable)
        throw Error(QStringLiteral("%1: neither a word table of the old format nor a usable "
                                   "one: %2")
                        .arg(native(table_), report.problems.join(QStringLiteral("; "))));
    result_.alreadyDone = true;
    result_.words = report.wordCount;
    QStringList leftOver = names_;
    leftOver.removeOne(dbName_);
    if (!leftOver.isEmpty())
        result_.notes << QStringLiteral("files of the old table are still beside it: %1")
                             .arg(leftOver.join(QStringLiteral(", ")));
    return true;
}

void Migration::build() {
    for (const QString& folder :
         {result_.backup, dir_.filePath(QLatin1String(kEarlierBackupFolder))})
        if (QFileInfo::exists(folder) || QFileInfo(folder).isSymLink())
            throw Error(QStringLiteral("%1: exists already; it is left as it is. If an earlier "
                                       "migrate was stopped, the old table is still in place "
                                       "and the folder holds only second names of its files: "
                                       "remove the folder and run migrate again")
                            .arg(native(folder)));
    // Left by a run that was stopped; never the table the program reads.
    QFile::remove(journal());
    QFile::remove(temp_);

    reach(QStringLiteral("build"));
    imported_ = importLegacyWords(temp_, dbPath_, codePage_);
    if (imported_.errorCount > 0)
        throw Error(faultsText(dbPath_, imported_));
    built_ = true;
    result_.codePage = imported_.codePage;
    result_.claimed = imported_.claimed;
    result_.words = imported_.total;
}

void Migration::check() {
    reach(QStringLiteral("check"));
    verify(temp_, imported_.read);
    // A read-only table stays read-only.
    QFile::setPermissions(temp_, QFile::permissions(dbPath_));
    syncFile(temp_);
}

void Migration::keepOldFiles() {
    reach(QStringLiteral("backup"));
    if (!dir_.mkdir(QLatin1String(kBackupFolder)))
        throw Error(QStringLiteral("%1: cannot make the folder").arg(native(result_.backup)));
    backupMade_ = true;
    for (const QString& name : std::as_const(names_)) {
        reach(QStringLiteral("keep ") + name);
        keepUnder(dir_.filePath(name), QDir(result_.backup).filePath(name));
        result_.kept << name;
    }
    syncDirectory(result_.backup);
    syncDirectory(dir_.path());
}

void Migration::swap() {
    reach(QStringLiteral("switch"));
    if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(table_).constData()) !=
        0)
        throw Error(QStringLiteral("%1: cannot put the new table in place: %2")
                        .arg(native(table_), systemError()));
    swapped_ = true;
}

void Migration::removeOldNames() {
    for (const QString& name : std::as_const(names_)) {
        if (name == QLatin1String(store::kTableFile))
            continue; // the new table has taken this name
        reach(QStringLiteral("remove ") + name);
        if (!QFile::remove(dir_.filePath(name)))
            result_.notes << QStringLiteral("%1: cannot remove it; a copy is in %2")
                                 .arg(native(dir_.filePath(name)), native(result_.backup));
    }
    try {
        syncDirectory(dir_.path());
    } catch (const Error& e) {
        result_.notes << e.message();
    }
    if (result_.claimed != imported_.read)
        result_.notes << QStringLiteral("the old table's header claims %1 records; its data "
                                        "blocks hold %2, and those were converted")
                             .arg(result_.claimed)
                             .arg(imported_.read);
}

} // namespace

MigrateResult migrateDataDirectory(const QString& directory, int codePage,
                                   const MigrateStep& step) {
    Migration migration(directory, codePage, step);
    if (migration.convertedAlready())
        return migration.result();
    migration.build();
    migration.check();
    migration.keepOldFiles();
    migration.swap();
    // Done: from here a failure leaves the new table in place.
    migration.removeOldNames();
    return migration.result();
}

} // namespace tools
