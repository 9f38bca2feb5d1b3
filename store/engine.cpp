#include "engine.h"

#include "paradox/paradoxreader.h"
#include "schema.h"
#include "textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <map>
#include <sqlite3.h>

namespace store {

struct Database::Impl {
    sqlite3* db = nullptr;
    QString path;
    bool readOnly = false;
    QHash<QString, sqlite3_stmt*> cache;
    QSet<sqlite3_stmt*> inUse;
    std::map<int, WriteWatcher> watchers;
    int nextWatcher = 1;

    struct Kept {
        qint64 dataVersion = -1;
        qint64 changes = -1;
        std::shared_ptr<const std::vector<qint64>> rowids;
    };
    QHash<QString, Kept> kept;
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

bool isBusy(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

} // namespace

Database::Database() : d(std::make_unique<Impl>()) {}

Database::~Database() {
    for (sqlite3_stmt* s : std::as_const(d->cache))
        sqlite3_finalize(s);
    sqlite3_close_v2(d->db);
    registry().remove(QFileInfo(d->path).absolutePath());
}

std::shared_ptr<Database> Database::open(const QString& directory) {
    // Absolute, so the name never reads as a URI and one directory has one key.
    const QString dir = QDir::cleanPath(QFileInfo(directory).absoluteFilePath());
    if (auto existing = registry().value(dir).lock())
        return existing;

    const int init = sqlite3_initialize();
    if (init != SQLITE_OK) {
        throw Error(QStringLiteral("An error occurred while attempting to initialize the database "
                                   "engine (error $%1)")
                        .arg(init, 4, 16, QLatin1Char('0')));
    }

    std::shared_ptr<Database> db(new Database);
    db->d->path = dir + QLatin1Char('/') + QLatin1String(kTableFile);
    // Never SQLITE_OPEN_CREATE: the program makes no table of its own. One
    // thread uses the connection, so the engine need not lock it.
    const int rc = sqlite3_open_v2(db->d->path.toUtf8().constData(), &db->d->db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = db->d->db ? QString::fromUtf8(sqlite3_errmsg(db->d->db))
                                       : QString::fromUtf8(sqlite3_errstr(rc));
        throw db->error(text);
    }
    sqlite3_extended_result_codes(db->d->db, 1);
    sqlite3_busy_timeout(db->d->db, kBusyTimeoutMs);
    registerTextRules(db->d->db);

    // The file is read lazily: this is where "not a database" shows. The
    // previous dictionary program's table under our name gets a message
    // that says what to do about it.
    try {
        db->prepareOnce(QStringLiteral("SELECT count(*) FROM sqlite_master")).step();
    } catch (const Error&) {
        QFile file(db->d->path);
        if (file.open(QIODevice::ReadOnly) && paradox::looksLikeParadoxTable(file.read(2048))) {
            throw db->error(QStringLiteral("The word table is in the old format of the previous "
                                           "dictionary program, which this program cannot read. "
                                           "Convert it once with: sarvelik-data migrate %1")
                                .arg(shellArgument(dir)));
        }
        throw;
    }
    // A file an earlier version made: its indexes would miss and misplace
    // the words with a circumflex, and only the data command remakes them.
    if (needsIndexUpgrade(db->d->db)) {
        throw db->error(QStringLiteral("The word table was made by an earlier version of this "
                                       "program: its indexes must be made again before it can be "
                                       "used (the words stay as they are). Bring it up to date "
                                       "once with: sarvelik-data upgrade %1")
                            .arg(shellArgument(db->d->path)));
    }
    db->d->readOnly = sqlite3_db_readonly(db->d->db, "main") == 1;

    registry().insert(dir, db);
    return db;
}

sqlite3* Database::handle() const {
    return d->db;
}
QString Database::filePath() const {
    return d->path;
}
bool Database::readOnly() const {
    return d->readOnly;
}

Error Database::error(const QString& text) const {
    return Error(text + QStringLiteral("\nFile: ") + QDir::toNativeSeparators(d->path));
}

void Database::fail() const {
    const int code = sqlite3_extended_errcode(d->db);
    QString text = QString::fromUtf8(sqlite3_errmsg(d->db));
    // The engine's text blames the file, which may well be writable.
    if (code == SQLITE_READONLY_DIRECTORY)
        text += QStringLiteral("\nThe folder of the word table is read-only: the database "
                               "engine writes a journal file beside the table while it changes "
                               "it.");
    const QString file = QStringLiteral("\nFile: ") + QDir::toNativeSeparators(d->path);
    if ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_FULL) {
        // A write that failed inside the meaning index can leave the engine
        // holding its error until the connection's next statement, which
        // then fails with it even after the disk has room again. One read
        // now takes that error, so the next operation is the user's retry.
        sqlite3_exec(d->db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    }
    if (isBusy(code)) {
        throw BusyError(
            text + QStringLiteral("\nThe word table is busy: another program holds it.") + file);
    }
    throw Error(text + file);
}

Statement Database::prepare(const QString& sql) {
    sqlite3_stmt* s = d->cache.value(sql);
    if (s && d->inUse.contains(s))
        return prepareOnce(sql); // already stepping elsewhere: take a fresh one
    if (!s) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v3(d->db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT,
                               &s, nullptr) != SQLITE_OK)
            fail();
        d->cache.insert(sql, s);
    }
    d->inUse.insert(s);
    return Statement(this, s, true);
}

Statement Database::prepareOnce(const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* s = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(d->db, text.constData(), int(text.size()), &s, &tail) != SQLITE_OK)
        fail();
    if (!s) // only blanks or comments
        throw error(QStringLiteral("not an SQL statement"));
    Statement st(this, s, false);
    if (tail && QByteArray(tail).trimmed().size() > 0)
        throw error(QStringLiteral("only one SQL statement may be given"));
    return st;
}

int Database::watchWrites(WriteWatcher watcher) {
    const int id = d->nextWatcher++;
    d->watchers.emplace(id, std::move(watcher));
    return id;
}

void Database::unwatchWrites(int id) {
    d->watchers.erase(id);
}

std::shared_ptr<const std::vector<qint64>> Database::keptRowids(const QString& sql) {
    // Another program's commit moves data_version, a write of ours the
    // connection's count of changes.
    qint64 version = 0;
    {
        Statement st = prepare(QStringLiteral("PRAGMA data_version"));
        version = st.step() ? st.int64(0) : -1;
    }
    const qint64 changes = sqlite3_total_changes64(d->db);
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

// --- Statement

Statement::Statement(const Database* db, sqlite3_stmt* stmt, bool cached)
    : db_(db), stmt_(stmt), cached_(cached) {}

Statement::Statement(Statement&& other) noexcept
    : db_(other.db_), stmt_(other.stmt_), cached_(other.cached_) {
    other.stmt_ = nullptr;
}

Statement::~Statement() {
    if (!stmt_)
        return;
    if (cached_) {
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
        db_->d->inUse.remove(stmt_);
    } else {
        sqlite3_finalize(stmt_);
    }
}

void Statement::bind(int index, const QVariant& value) {
    int rc = SQLITE_OK;
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt_, index);
    } else {
        switch (value.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
            rc = sqlite3_bind_int64(stmt_, index, value.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt_, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = value.toByteArray();
            rc = sqlite3_bind_blob64(stmt_, index, b.constData(), sqlite3_uint64(b.size()),
                                     SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt_, index, t.constData(), sqlite3_uint64(t.size()),
                                     SQLITE_TRANSIENT, SQLITE_UTF8);
        }
        }
    }
    if (rc != SQLITE_OK)
        db_->fail();
}

int Statement::parameterIndex(const QString& name) const {
    QString n = name;
    if (!n.startsWith(QLatin1Char(':')) && !n.startsWith(QLatin1Char('@')) &&
        !n.startsWith(QLatin1Char('$')))
        n.prepend(QLatin1Char(':'));
    return sqlite3_bind_parameter_index(stmt_, n.toUtf8().constData());
}

void Statement::bind(const QString& name, const QVariant& value) {
    if (const int i = parameterIndex(name))
        bind(i, value);
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    db_->fail();
}

int Statement::columnCount() const {
    return sqlite3_column_count(stmt_);
}

QVariant Statement::value(int column) const {
    switch (sqlite3_column_type(stmt_, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt_, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt_, column));
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, column));
        return QVariant(QByteArray(p, sqlite3_column_bytes(stmt_, column)));
    }
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return QVariant(QString::fromUtf8(p, sqlite3_column_bytes(stmt_, column)));
    }
    default:
        return QVariant();
    }
}

qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

namespace {
QString fromC(const char* s) {
    return s ? QString::fromUtf8(s) : QString();
}
} // namespace

QString Statement::columnName(int column) const {
    return fromC(sqlite3_column_name(stmt_, column));
}
QString Statement::declaredType(int column) const {
    return fromC(sqlite3_column_decltype(stmt_, column));
}
QString Statement::tableName(int column) const {
    return fromC(sqlite3_column_table_name(stmt_, column));
}
QString Statement::originName(int column) const {
    return fromC(sqlite3_column_origin_name(stmt_, column));
}
bool Statement::readOnly() const {
    return sqlite3_stmt_readonly(stmt_) != 0;
}

// --- helpers

QString quoteIdentifier(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

int declaredSize(const QString& declaredType) {
    static const QRegularExpression size(QStringLiteral("\\(\\s*(\\d+)"));
    const auto m = size.match(declaredType);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString valueText(const QVariant& value) {
    return value.isNull() ? QString() : value.toString();
}

} // namespace store
