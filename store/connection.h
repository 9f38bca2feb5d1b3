// The engine's connection and statement, each closing itself. Every use of
// SQLite in the program and the data command goes through these: the file
// is opened one way, waits the same short while for another program's lock,
// and its failures read the same, engine's text first, then the file.
#pragma once

#include "error.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

namespace store {

// How long a statement waits for another program's lock before BusyError.
inline constexpr int kBusyTimeoutMs = 2000;

class Statement;

// The file as a connection sees it: another program's commits move the
// data version, the connection's own writes its count of changes. What was
// read under one stamp still holds while the stamp is equal; the default
// matches no file, whose count of changes is never negative.
struct FileStamp {
    qint64 version = -1;
    qint64 changes = -1;

    // No other program committed between; our own writes may have.
    bool sameCommits(const FileStamp& other) const { return version == other.version; }
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

class Connection {
public:
    enum class Mode {
        ReadWrite, // an existing file; read-only when the engine can only give that
        ReadOnly,
        Create, // read-write, made when missing
    };

    // Opens file by its absolute path, so a name never reads as a URI. One
    // thread uses a connection, so the engine need not lock it. Throws Error.
    explicit Connection(const QString& file, Mode mode = Mode::ReadWrite);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const;
    QString filePath() const; // absolute
    bool readOnly() const;

    // Runs one or more statements that give no rows.
    void exec(const QString& sql);

    // A statement kept prepared on the connection for reuse; reset when the
    // returned Statement goes away.
    Statement prepare(const QString& sql);
    // A statement prepared for one use only (the search view's own text).
    Statement prepareOnce(const QString& sql);

    // Rows this connection has written since it opened.
    qint64 totalChanges() const;
    // Moves whenever another connection commits to the file.
    qint64 dataVersion();
    // Both of the above: the file as this connection sees it now.
    FileStamp stamp();
    // Called with the table and rowid of each row of the main database this
    // connection inserts, updates or deletes, before the engine goes on; an
    // empty function stops it. It must not use the connection.
    using RowWriteHook = std::function<void(std::string_view table, qint64 rowid)>;
    void onRowWritten(RowWriteHook hook);

    // The engine's text of the last failure, with what it leaves unsaid.
    QString message() const;
    // Throws the last failure: message(), then the file; BusyError when
    // another program holds a lock.
    [[noreturn]] void fail() const;
    // An error of our own about this file, with the file line added.
    Error error(const QString& text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    friend class Statement;
};

// A prepared statement in use, given back (or finalized) when it goes away.
// Stepping past an error throws.
class Statement {
public:
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    void bind(int index, const QVariant& value); // 1-based; null QVariant binds NULL
    void bind(const QString& name, const QVariant& value);
    // Text bound without a copy: it must stay as it is until the statement
    // is reset. Null or empty binds "" (never NULL).
    void bindText(int index, QByteArrayView utf8);
    void bindText(int index, QStringView text);
    int parameterIndex(const QString& name) const;

    bool step();  // true on a row, false when done
    void reset(); // ready to step again, the bindings kept

    int columnCount() const;
    QVariant value(int column) const; // typed: qint64, double, QString, QByteArray or null
    qint64 int64(int column) const;
    QString text(int column) const;         // "" for NULL
    QByteArrayView bytes(int column) const; // the UTF-8 text, valid until the next step
    QString columnName(int column) const;
    QString declaredType(int column) const;
    QString tableName(int column) const;  // origin table of a plain column, else ""
    QString originName(int column) const; // origin column of a plain column, else ""
    bool readOnly() const;                // the statement writes nothing

    sqlite3_stmt* handle() const { return stmt_; }

private:
    friend class Connection;
    Statement(const Connection* db, sqlite3_stmt* stmt, bool cached);
    const Connection* db_;
    sqlite3_stmt* stmt_;
    bool cached_;
};

// An identifier for SQL text, double-quoted.
QString quoteIdentifier(const QString& name);

// The lowest and highest rowid of a table (its name as SQL text), or none
// when it is empty.
std::optional<std::pair<qint64, qint64>> rowidRange(Connection& db, const QString& table);

// The size in characters a declared type gives ("VARCHAR(40)" gives 40,
// "NUMERIC(10,2)" 10), or 0 when it gives none.
int declaredSize(const QString& declaredType);

// Text of a value as the datasets show it ("" for NULL).
QString valueText(const QVariant& value);

} // namespace store
