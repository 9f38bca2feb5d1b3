/*
 * Wraps one SQLite connection and turns its results into Qt strings. An open failure is stored
 * once, and exec() and prepare() check it before they touch the engine; rows() builds on
 * prepare(), bindValue() and columnText().
 */
#include "rawdb.h"

namespace support {

RawDb::RawDb(const QString& file, int flags, int busyTimeoutMs) {
    // SQLite gives a handle even when opening fails, and the message is read from it; only a
    // failed allocation leaves it null.
    if (sqlite3_open_v2(file.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK)
        error_ = db_ ? lastError() : QStringLiteral("out of memory");
    else
        sqlite3_busy_timeout(db_, busyTimeoutMs);
}

RawDb::~RawDb() {
    // The v2 close waits for statements still alive, so a RawStatement may outlive its RawDb.
    sqlite3_close_v2(db_);
}

QString RawDb::lastError() const {
    return error_.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db_)) : error_;
}

QString RawDb::exec(const QString& sql) const {
    if (!error_.isEmpty())
        return error_;
    char* err = nullptr;
    if (sqlite3_exec(db_, sql.toUtf8().constData(), nullptr, nullptr, &err) == SQLITE_OK)
        return {};
    // The text is copied before sqlite3_free() releases it.
    const QString message = err ? QString::fromUtf8(err) : lastError();
    sqlite3_free(err);
    return message;
}

RawStatement RawDb::prepare(const QString& sql) const {
    sqlite3_stmt* st = nullptr;
    // Only the first statement in sql is compiled; the rest is ignored.
    if (error_.isEmpty())
        sqlite3_prepare_v2(db_, sql.toUtf8().constData(), -1, &st, nullptr);
    return RawStatement(st);
}

QStringList RawDb::rows(const QString& sql, const QVariantList& args,
                        const QString& nullText) const {
    const RawStatement st = prepare(sql);
    if (!st)
        return {QStringLiteral("error: ") + lastError()};
    for (int i = 0; i < args.size(); ++i)
        bindValue(st.get(), i + 1, args[i]);
    QStringList out;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        QStringList columns;
        // With nullText "-", the columns 5, NULL and a give "5|-|a". A '|' inside a value is not
        // escaped.
        for (int c = 0; c < sqlite3_column_count(st.get()); ++c)
            columns << (sqlite3_column_type(st.get(), c) == SQLITE_NULL ? nullText
                                                                        : columnText(st.get(), c));
        out << columns.join(QLatin1Char('|'));
    }
    // A failure midway drops the rows already read.
    if (rc != SQLITE_DONE)
        return {QStringLiteral("error: ") + lastError()};
    return out;
}

void bindValue(sqlite3_stmt* st, int index, const QVariant& value) {
    if (value.isNull()) {
        sqlite3_bind_null(st, index);
        return;
    }
    const QByteArray text = value.toString().toUtf8();
    // SQLITE_TRANSIENT makes the engine copy the bytes, since text is gone when this function
    // returns.
    sqlite3_bind_text64(st, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

QString columnText(sqlite3_stmt* st, int column) {
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, column)),
                             sqlite3_column_bytes(st, column));
}

} // namespace support
