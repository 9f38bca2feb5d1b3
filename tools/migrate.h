// Turns a data directory that holds the legacy word table into one
// that holds ours, in place, keeping the old files in a backup folder.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tools {

// The folder beside the new table that keeps the old table's files, under
// their own names.
inline constexpr char kBackupFolder[] = "lekvor_tablo-old-backup";
// The name earlier versions gave that folder, which is never to be written
// into or mistaken for ours either. It is the name found on users' disks.
inline constexpr char kEarlierBackupFolder[] = "lekvor_tablo-paradox-backup";
// The new table's name while it is made and checked.
inline constexpr char kMigratingFile[] = "lekvor_tablo.DB.migrating";

struct MigrateResult {
    bool alreadyDone = false; // the directory held our table already; nothing changed
    qint64 words = 0;         // words in the table now
    int codePage = 0;         // the old table's text was read in this code page
    qint64 claimed = -1;      // records the old table's header claims
    QString backup;           // the backup folder
    QStringList kept;         // names of the old files kept there
    QStringList notes;        // worth telling, no failure
};

// Called with the name of each step just before it is taken ("build",
// "check", "backup", "keep NAME", "switch", "remove NAME"), so that tests can
// fail or stop the run there.
using MigrateStep = std::function<void(const QString& step)>;

// Converts the word table of directory. codePage 0 takes the one the old
// table records. Throws store::Error, and then the directory is as it was.
MigrateResult migrateDataDirectory(const QString& directory, int codePage = 0,
                                   const MigrateStep& step = {});

} // namespace tools
