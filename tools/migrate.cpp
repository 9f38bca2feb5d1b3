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

} // namespace

MigrateResult migrateDataDirectory(const QString& directory, int codePage,
                                   const MigrateStep& step) {
    const auto reach = [&](const QString& name) {
        if (step)
            step(name);
    };
    const QFileInfo dirInfo(directory);
    if (!dirInfo.isDir())
        throw Error(QStringLiteral("%1: no such directory").arg(native(directory)));
    const QDir dir(dirInfo.absoluteFilePath());
    const QString table = dir.filePath(QLatin1String(store::kTableFile));
    const QStringList names = oldFiles(dir);
    const QString dbName = tableFileIn(dir, names);
    const QString dbPath = dir.filePath(dbName);

    MigrateResult result;
    result.backup = dir.filePath(QLatin1String(kBackupFolder));
    if (!isLegacyTable(dbPath)) {
        if (dbPath != table)
            throw Error(
                QStringLiteral("%1: not a word table of the old format").arg(native(dbPath)));
        const CheckReport report = checkWordTable(table);
        if (!report.usable)
            throw Error(QStringLiteral("%1: neither a word table of the old format nor a usable "
                                       "one: %2")
                            .arg(native(table), report.problems.join(QStringLiteral("; "))));
        result.alreadyDone = true;
        result.words = report.wordCount;
        QStringList leftOver = names;
        leftOver.removeOne(dbName);
        if (!leftOver.isEmpty())
            result.notes << QStringLiteral("files of the old table are still beside it: %1")
                                .arg(leftOver.join(QStringLiteral(", ")));
        return result;
    }
    if (QFileInfo::exists(result.backup) || QFileInfo(result.backup).isSymLink())
        throw Error(QStringLiteral("%1: exists already; it is left as it is. If an earlier "
                                   "migrate was stopped, the old table is still in place and "
                                   "the folder holds only second names of its files: remove "
                                   "the folder and run migrate again")
                        .arg(native(result.backup)));

    const QString temp = dir.filePath(QLatin1String(kMigratingFile));
    const QString tempJournal = temp + QStringLiteral("-journal");
    // Left by a run that was stopped; never the table the program reads.
    QFile::remove(tempJournal);
    QFile::remove(temp);

    reach(QStringLiteral("build"));
    const ImportResult imported = importLegacyWords(temp, dbPath, codePage);
    if (imported.errorCount > 0)
        throw Error(faultsText(dbPath, imported));
    auto removeTemp = qScopeGuard([&] {
        QFile::remove(tempJournal);
        QFile::remove(temp);
    });
    result.codePage = imported.codePage;
    result.claimed = imported.claimed;
    result.words = imported.total;

    reach(QStringLiteral("check"));
    verify(temp, imported.read);
    // A read-only table stays read-only.
    QFile::setPermissions(temp, QFile::permissions(dbPath));
    syncFile(temp);

    reach(QStringLiteral("backup"));
    if (!dir.mkdir(QLatin1String(kBackupFolder)))
        throw Error(QStringLiteral("%1: cannot make the folder").arg(native(result.backup)));
    auto undoBackup = qScopeGuard([&] {
        for (const QString& name : std::as_const(result.kept))
            QFile::remove(QDir(result.backup).filePath(name));
        dir.rmdir(QLatin1String(kBackupFolder));
    });
    for (const QString& name : names) {
        reach(QStringLiteral("keep ") + name);
        keepUnder(dir.filePath(name), QDir(result.backup).filePath(name));
        result.kept << name;
    }
    syncDirectory(result.backup);
    syncDirectory(dir.path());

    reach(QStringLiteral("switch"));
    if (std::rename(QFile::encodeName(temp).constData(), QFile::encodeName(table).constData()) != 0)
        throw Error(QStringLiteral("%1: cannot put the new table in place: %2")
                        .arg(native(table), systemError()));
    removeTemp.dismiss();
    undoBackup.dismiss();

    // Done: from here a failure leaves the new table in place, so it is told, not thrown.
    for (const QString& name : names) {
        if (name == QLatin1String(store::kTableFile))
            continue; // the new table has taken this name
        reach(QStringLiteral("remove ") + name);
        if (!QFile::remove(dir.filePath(name)))
            result.notes << QStringLiteral("%1: cannot remove it; a copy is in %2")
                                .arg(native(dir.filePath(name)), native(result.backup));
    }
    try {
        syncDirectory(dir.path());
    } catch (const Error& e) {
        result.notes << e.message();
    }
    if (result.claimed != imported.read)
        result.notes << QStringLiteral("the old table's header claims %1 records; its data "
                                       "blocks hold %2, and those were converted")
                            .arg(result.claimed)
                            .arg(imported.read);
    return result;
}

} // namespace tools
