#include "engine.h"

#include "backgroundread.h"
#include "oldtable/oldtablereader.h"
#include "schema.h"
#include "searchplan.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <map>
#include <vector>

namespace store {

struct Database::Impl {
    QString directory;
    std::map<int, WriteWatcher> watchers;
    int nextWatcher = 1;
    std::unique_ptr<SearchCaches> searchCaches;
    std::vector<std::weak_ptr<BackgroundReadState>> reads;
};

namespace {

// Open connections by directory. Weak, so the file is closed as soon as the
// last dataset of a directory lets go of it.
QHash<QString, std::weak_ptr<Database>>& registry() {
    static QHash<QString, std::weak_ptr<Database>> r;
    return r;
}

// A path as the user would type it after a command.
QString shellArgument(const QString& path) {
    QString argument = QDir::toNativeSeparators(path);
    if (argument.contains(QLatin1Char(' ')))
        argument = QLatin1Char('"') + argument + QLatin1Char('"');
    return argument;
}

// Absolute, so one directory has one key.
QString directoryKey(const QString& directory) {
    return QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
}

} // namespace

void checkWordTableFile(Connection& db) {
    // The file is read lazily: this is where "not a database" shows. The
    // previous dictionary program's table under our name gets a message
    // that says what to do about it.
    try {
        db.prepareOnce(QStringLiteral("SELECT count(*) FROM sqlite_master")).step();
    } catch (const Error&) {
        QFile file(db.filePath());
        if (file.open(QIODevice::ReadOnly) && oldtable::looksLikeOldTable(file.read(2048))) {
            throw db.error(QStringLiteral("The word table is in the old format of the previous "
                                          "dictionary program, which this program cannot read. "
                                          "Convert it once with: sarvelik-data migrate %1")
                               .arg(shellArgument(QFileInfo(db.filePath()).absolutePath())));
        }
        throw;
    }
    // A file an earlier version made: its indexes would miss and misplace
    // the words with a circumflex, and only the data command remakes them.
    if (needsIndexUpgrade(db.handle())) {
        throw db.error(QStringLiteral("The word table was made by an earlier version of this "
                                      "program: its indexes must be made again before it can be "
                                      "used (the words stay as they are). Bring it up to date once "
                                      "with: sarvelik-data upgrade %1")
                           .arg(shellArgument(db.filePath())));
    }
}

// Never created: the program makes no table of its own.
Database::Database(const QString& directory)
    : Connection(directoryKey(directory) + QLatin1Char('/') + QLatin1String(kTableFile)),
      d(std::make_unique<Impl>()) {
    d->directory = directoryKey(directory);
    registerTextRules(handle());
    checkWordTableFile(*this);
}

Database::~Database() {
    for (const auto& read : d->reads) {
        if (const auto r = read.lock())
            stopBackgroundRead(*r);
    }
    registry().remove(d->directory);
}

std::shared_ptr<Database> Database::find(const QString& directory) {
    return registry().value(directoryKey(directory)).lock();
}

std::shared_ptr<Database> Database::open(const QString& directory) {
    const QString dir = directoryKey(directory);
    if (auto existing = find(dir))
        return existing;
    std::shared_ptr<Database> db(new Database(dir));
    registry().insert(dir, db);
    return db;
}

int Database::watchWrites(WriteWatcher watcher) {
    const int id = d->nextWatcher++;
    d->watchers.emplace(id, std::move(watcher));
    return id;
}

void Database::unwatchWrites(int id) {
    d->watchers.erase(id);
}

void Database::adoptRead(const std::shared_ptr<BackgroundReadState>& read) {
    std::erase_if(d->reads, [](const auto& r) { return r.expired(); });
    d->reads.push_back(read);
}

SearchCaches& Database::searchCaches() {
    if (!d->searchCaches)
        d->searchCaches = std::make_unique<SearchCaches>(*this);
    return *d->searchCaches;
}

void Database::aboutToWrite(qint64 rowid) {
    for (auto& [id, w] : d->watchers)
        w(rowid);
}

} // namespace store
