// The bare engine as any other program uses it: a plain connection through
// SQLite's C API, none of the program's layers. Tests and benchmarks hold
// one on purpose, to look at a file, or to compare the program's answers
// with the engine's own.
#pragma once

#include "store/connection.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <sqlite3.h>

namespace support {

struct Finalize {
    void operator()(sqlite3_stmt* st) const { sqlite3_finalize(st); }
};
// A statement finalized when it goes away; null when it could not be prepared.
using RawStatement = std::unique_ptr<sqlite3_stmt, Finalize>;

class RawDb {
public:
    // Opens file by the name given (":memory:" too). A failure is kept:
    // error() tells it, and every call then fails.
    explicit RawDb(const QString& file, int flags = SQLITE_OPEN_READWRITE,
                   int busyTimeoutMs = store::kBusyTimeoutMs);
    ~RawDb();
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    sqlite3* handle() const { return db_; }
    QString error() const { return error_; } // why the file did not open, else ""
    QString lastError() const;               // the engine's text of the last failure

    // Runs one or more statements; "" when they went well, else the engine's text.
    QString exec(const QString& sql) const;
    RawStatement prepare(const QString& sql) const;

    // Runs sql with its parameters ?1, ?2, ... bound as bindValue() does;
    // gives each row's columns as text joined by '|', NULL as nullText. A
    // failure gives the one row "error: <text>".
    QStringList rows(const QString& sql, const QVariantList& args = {},
                     const QString& nullText = {}) const;

private:
    sqlite3* db_ = nullptr;
    QString error_;
};

// A null QVariant binds NULL, anything else its text.
void bindValue(sqlite3_stmt* st, int index, const QVariant& value);
QString columnText(sqlite3_stmt* st, int column);

} // namespace support
