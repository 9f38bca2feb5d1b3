#include "engine.h"

#include "meanings.h"
#include "paradox/paradoxreader.h"
#include "schema.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <cstring>
#include <map>
#include <sqlite3.h>

namespace store {

struct Database::Impl {
    QString directory;
    std::map<int, WriteWatcher> watchers;
    int nextWatcher = 1;

    struct Kept {
        qint64 dataVersion = -1;
        qint64 changes = -1;
        std::shared_ptr<const std::vector<qint64>> rowids;
    };
    QHash<QString, Kept> kept;

    // The folded meanings, and the state of the file they were read in.
    sqlite3* db = nullptr;
    std::unique_ptr<FoldedMeanings> meanings;
    bool meaningsTooLarge = false;
    qint64 meaningsVersion = -1;
    qint64 meaningsChanges = -1;
    std::vector<qint64> touched; // rows of the word table this connection wrote since
    bool touchedMany = false;
    // A read of the meanings begun ahead, and the state of the file it began in.
    std::unique_ptr<FoldedMeanings> pending;
    qint64 pendingVersion = -1;
    qint64 pendingChanges = -1;

    qint64 dataVersion();
    bool readAhead(qint64 version, int milliseconds);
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
        if (file.open(QIODevice::ReadOnly) && paradox::looksLikeParadoxTable(file.read(2048))) {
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
    d->db = handle();
    registerTextRules(handle());
    // Notes the rows of the word table this connection writes, so that what
    // is held of them can be read again.
    sqlite3_update_hook(
        handle(),
        [](void* impl, int, const char* database, const char* table, sqlite3_int64 rowid) {
            auto* i = static_cast<Impl*>(impl);
            if ((!i->meanings && !i->pending) || std::strcmp(database, "main") != 0 ||
                sqlite3_stricmp(table, kTableName) != 0)
                return;
            if (i->touched.size() >= 4096)
                i->touchedMany = true;
            else
                i->touched.push_back(rowid);
        },
        d.get());

    checkWordTableFile(*this);
}

Database::~Database() {
    registry().remove(d->directory);
}

std::shared_ptr<Database> Database::open(const QString& directory) {
    const QString dir = directoryKey(directory);
    if (auto existing = registry().value(dir).lock())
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

qint64 Database::Impl::dataVersion() {
    sqlite3_stmt* st = nullptr;
    qint64 version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    return version;
}

std::shared_ptr<const std::vector<qint64>> Database::keptRowidsIfCurrent(const QString& sql) {
    const auto it = d->kept.constFind(sql);
    if (it == d->kept.cend() || !it->rowids)
        return nullptr;
    if (it->dataVersion != d->dataVersion() || it->changes != sqlite3_total_changes64(handle()))
        return nullptr;
    return it->rowids;
}

bool Database::readFoldedMeaningsAhead(int milliseconds) {
    return d->readAhead(d->dataVersion(), milliseconds);
}

// Another program's commit moves data_version (version is the file's now): a
// read begun before it starts again. Our own writes meanwhile are noted as
// touched rows.
bool Database::Impl::readAhead(qint64 version, int milliseconds) {
    if ((meanings || meaningsTooLarge) && version == meaningsVersion)
        return true;
    try {
        if (!pending || pendingVersion != version) {
            pending.reset();
            touched.clear();
            touchedMany = false;
            const qint64 changes = sqlite3_total_changes64(db);
            const qint64 estimate = FoldedMeanings::estimateBytes(db);
            if (estimate < 0 || estimate > kFoldedMeaningsBudget) {
                meanings.reset();
                meaningsTooLarge = true;
                meaningsVersion = version;
                meaningsChanges = changes;
                return true;
            }
            pending = std::make_unique<FoldedMeanings>();
            pending->begin(db, estimate);
            pendingVersion = version;
            pendingChanges = changes;
        }
        if (!pending->readMore(db, milliseconds))
            return false;
        meanings = std::move(pending);
        meaningsTooLarge = false;
        meaningsVersion = pendingVersion;
        meaningsChanges = pendingChanges;
    } catch (const Error&) {
        // The search falls back to the engine, which reports what is wrong.
        pending.reset();
        meanings.reset();
        meaningsTooLarge = false;
        meaningsVersion = -1;
    }
    return true;
}

const FoldedMeanings* Database::foldedMeanings() {
    const qint64 version = d->dataVersion();
    d->readAhead(version, -1);
    const qint64 changes = sqlite3_total_changes64(handle());
    if (version != d->meaningsVersion || d->meaningsTooLarge) {
        // A few words more or less do not change that verdict.
        d->meaningsChanges = changes;
        return nullptr;
    }
    if (changes == d->meaningsChanges)
        return d->meanings.get();
    // Our own writes since: the rows are known.
    bool updated = false;
    try {
        updated =
            !d->touchedMany && !d->touched.empty() && d->meanings->update(handle(), d->touched);
    } catch (const Error&) {
        updated = false;
    }
    d->touched.clear();
    d->touchedMany = false;
    if (updated) {
        d->meaningsChanges = changes;
        return d->meanings.get();
    }
    // Too much changed: everything is read again.
    d->meanings.reset();
    d->meaningsVersion = -1;
    d->readAhead(version, -1);
    return version == d->meaningsVersion ? d->meanings.get() : nullptr;
}

std::shared_ptr<const std::vector<qint64>> Database::keptRowids(const QString& sql) {
    // Another program's commit moves data_version, a write of ours the
    // connection's count of changes.
    const qint64 version = d->dataVersion();
    const qint64 changes = sqlite3_total_changes64(handle());
    Impl::Kept& k = d->kept[sql];
    if (k.rowids && k.dataVersion == version && k.changes == changes)
        return k.rowids;
    auto rowids = std::make_shared<std::vector<qint64>>();
    Statement st = prepare(sql);
    while (st.step())
        rowids->push_back(st.int64(0));
    k = {version, changes, std::move(rowids)};
    return k.rowids;
}

void Database::aboutToWrite(qint64 rowid) {
    for (auto& [id, w] : d->watchers)
        w(rowid);
}

} // namespace store
