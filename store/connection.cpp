#include "connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <chrono>
#include <cstring>
#include <sqlite3.h>

namespace store {

struct Connection::Impl {
    sqlite3* db = nullptr;
    QString path;
    QHash<QString, sqlite3_stmt*> cache;
    QSet<sqlite3_stmt*> inUse;
    RowWriteHook rowWritten;
    std::chrono::steady_clock::time_point busySince;
};

namespace {

// Tries again every millisecond, up to kBusyTimeoutMs. The engine's own
// handler sleeps longer at each try (up to 100 ms), so a write that met a
// short read of one of our workers slept on long after the read ended.
int retryEveryMillisecond(void* since, int tries) {
    auto& start = *static_cast<std::chrono::steady_clock::time_point*>(since);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0)
        start = now;
    if (now - start >= std::chrono::milliseconds(kBusyTimeoutMs))
        return 0;
    sqlite3_sleep(1);
    return 1;
}

} // namespace

Connection::Connection(const QString& file, Mode mode) : d(std::make_unique<Impl>()) {
    d->path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    const int init = sqlite3_initialize();
    if (init != SQLITE_OK) {
        throw Error(QStringLiteral("An error occurred while attempting to initialize the database "
                                   "engine (error $%1)")
                        .arg(init, 4, 16, QLatin1Char('0')));
    }
    const int flags = mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY
                      : mode == Mode::Create ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE
                                             : SQLITE_OPEN_READWRITE;
    const int rc = sqlite3_open_v2(QFile::encodeName(d->path).constData(), &d->db,
                                   flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString text = d->db ? message() : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(d->db);
        throw error(text);
    }
    sqlite3_extended_result_codes(d->db, 1);
    sqlite3_busy_handler(d->db, retryEveryMillisecond, &d->busySince);
}

Connection::~Connection() {
    for (sqlite3_stmt* s : std::as_const(d->cache))
        sqlite3_finalize(s);
    sqlite3_close_v2(d->db);
}

sqlite3* Connection::handle() const {
    return d->db;
}
QString Connection::filePath() const {
    return d->path;
}
bool Connection::readOnly() const {
    return sqlite3_db_readonly(d->db, "main") == 1;
}

qint64 Connection::totalChanges() const {
    return sqlite3_total_changes64(d->db);
}

qint64 Connection::dataVersion() {
    Statement st = prepare(QStringLiteral("PRAGMA data_version"));
    return st.step() ? st.int64(0) : -1;
}

FileStamp Connection::stamp() {
    return {dataVersion(), totalChanges()};
}

void Connection::onRowWritten(RowWriteHook hook) {
    d->rowWritten = std::move(hook);
    if (!d->rowWritten) {
        sqlite3_update_hook(d->db, nullptr, nullptr);
        return;
    }
    sqlite3_update_hook(
        d->db,
        [](void* impl, int, const char* database, const char* table, sqlite3_int64 rowid) {
            if (std::strcmp(database, "main") == 0)
                static_cast<Impl*>(impl)->rowWritten(table, rowid);
        },
        d.get());
}

void Connection::exec(const QString& sql) {
    if (sqlite3_exec(d->db, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

Error Connection::error(const QString& text) const {
    return Error(text + QStringLiteral("\nFile: ") + QDir::toNativeSeparators(d->path));
}

QString Connection::message() const {
    QString text = QString::fromUtf8(sqlite3_errmsg(d->db));
    // The engine's text blames the file, which may well be writable.
    if (sqlite3_extended_errcode(d->db) == SQLITE_READONLY_DIRECTORY)
        text += QStringLiteral("\nThe folder of the word table is read-only: the database "
                               "engine writes a journal file beside the table while it changes "
                               "it.");
    return text;
}

void Connection::fail() const {
    const int primary = sqlite3_extended_errcode(d->db) & 0xff;
    const QString text = message();
    if (primary == SQLITE_IOERR || primary == SQLITE_FULL) {
        // A write that failed inside the meaning index can leave the engine
        // holding its error until the connection's next statement, which
        // then fails with it even after the disk has room again. One read
        // now takes that error, so the next operation is the user's retry.
        sqlite3_exec(d->db, "SELECT 1 FROM sqlite_master LIMIT 1", nullptr, nullptr, nullptr);
    }
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) {
        throw BusyError(error(text + QStringLiteral("\nThe word table is busy: another program "
                                                    "holds it."))
                            .message());
    }
    throw error(text);
}

Statement Connection::prepare(const QString& sql) {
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

Statement Connection::prepareOnce(const QString& sql) {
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

// --- Statement

Statement::Statement(const Connection* db, sqlite3_stmt* stmt, bool cached)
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

void Statement::bindText(int index, QByteArrayView utf8) {
    if (sqlite3_bind_text64(stmt_, index, utf8.isEmpty() ? "" : utf8.data(),
                            sqlite3_uint64(utf8.size()), SQLITE_STATIC, SQLITE_UTF8) != SQLITE_OK)
        db_->fail();
}

void Statement::bindText(int index, QStringView text) {
    // The engine takes UTF-16 as it is and stores it as UTF-8.
    if (sqlite3_bind_text16(stmt_, index,
                            text.isEmpty() ? static_cast<const void*>(u"") : text.data(),
                            int(text.size() * 2), SQLITE_STATIC) != SQLITE_OK)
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

void Statement::reset() {
    sqlite3_reset(stmt_);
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
    case SQLITE_TEXT:
        return QVariant(text(column));
    default:
        return QVariant();
    }
}

qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

QByteArrayView Statement::bytes(int column) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return QByteArrayView(p, p ? sqlite3_column_bytes(stmt_, column) : 0);
}

QString Statement::text(int column) const {
    return QString::fromUtf8(bytes(column));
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

std::optional<std::pair<qint64, qint64>> rowidRange(Connection& db, const QString& table) {
    // Each its own statement: the engine reads one end of the table for a
    // lone min() or max(), and the whole table for both.
    Statement range =
        db.prepare(QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)")
                       .arg(table));
    if (!range.step() || range.value(0).isNull())
        return std::nullopt;
    return std::pair(range.int64(0), range.int64(1));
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
