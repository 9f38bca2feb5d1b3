// The engine layer: one connection to the word table per data directory,
// shared by every dataset of that directory, with the text rules registered,
// a short busy wait, and engine failures turned into store::Error.
//
// No statement stays pending between calls: a pending read holds a shared
// lock that would block other programs' writes. Statements are stepped to
// the end (or as far as needed) and reset before the call returns.
#pragma once

#include "error.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// How long a statement waits for another program's lock before BusyError.
inline constexpr int kBusyTimeoutMs = 2000;

class Statement;

class Database {
public:
    // The connection of a data directory: the file <directory>/lekvor_tablo.DB
    // opened read-write (never created), or read-only when the engine can
    // only give that. Opened on first use and shared while anyone holds it.
    // Throws Error (missing file, not a database, the previous program's
    // table or a file whose indexes an earlier version made: then the
    // message names the command that brings it up to date) or BusyError.
    static std::shared_ptr<Database> open(const QString& directory);

    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const;
    QString filePath() const;
    bool readOnly() const;

    // A statement kept prepared on the connection for reuse; reset when the
    // returned Statement goes away.
    Statement prepare(const QString& sql);
    // A statement prepared for one use only (the search view's own text).
    Statement prepareOnce(const QString& sql);

    // Throws the connection's last error: the engine's text, then the file.
    [[noreturn]] void fail() const;
    // An error of the store's own about this file, with the file line added.
    Error error(const QString& text) const;

    // The rowids a select of rowids only lists, kept while the file stays
    // as it was (no write on this connection, no other program's commit),
    // for statements whose answer follows from the table alone, such as the
    // whole table in the program's order.
    std::shared_ptr<const std::vector<qint64>> keptRowids(const QString& sql);

    // Our own writes: called with a row's rowid just before this program
    // changes or deletes it, so that open results can keep what they showed.
    using WriteWatcher = std::function<void(qint64 rowid)>;
    int watchWrites(WriteWatcher watcher);
    void unwatchWrites(int id);
    void aboutToWrite(qint64 rowid);

private:
    Database();
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class Statement;
};

// A prepared statement in use. Stepping past an error throws.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    void bind(int index, const QVariant& value); // 1-based; null QVariant binds NULL
    void bind(const QString& name, const QVariant& value);
    int parameterIndex(const QString& name) const;

    bool step(); // true on a row, false when done

    int columnCount() const;
    QVariant value(int column) const; // typed: qint64, double, QString, QByteArray or null
    qint64 int64(int column) const;
    QString columnName(int column) const;
    QString declaredType(int column) const;
    QString tableName(int column) const;  // origin table of a plain column, else ""
    QString originName(int column) const; // origin column of a plain column, else ""
    bool readOnly() const;                // the statement writes nothing

    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class Database;
    Statement(const Database* db, sqlite3_stmt* stmt, bool cached);
    const Database* db_;
    sqlite3_stmt* stmt_;
    bool cached_;
};

// An identifier for SQL text, double-quoted.
QString quoteIdentifier(const QString& name);

// The size in characters a declared type gives ("VARCHAR(40)" gives 40), or
// 0 when it gives none.
int declaredSize(const QString& declaredType);

// Text of a value as the datasets show it ("" for NULL).
QString valueText(const QVariant& value);

} // namespace store
