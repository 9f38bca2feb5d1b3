// Errors of the word store. Every failure of the store is an exception of
// one of these kinds; the user interface shows what() in the error box.
#pragma once

#include <QString>
#include <stdexcept>

namespace store {

// A failure reported by the database engine or found by the store. The
// message is UTF-8: the engine's own text first, then context lines (such as
// the file concerned), one per line.
class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toUtf8().toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

// Another program holds a lock on the word table and did not let go within
// the short wait.
class BusyError : public Error {
public:
    using Error::Error;
};

// A post refused because another program changed or deleted the record after
// this program read it.
class ConflictError : public Error {
public:
    using Error::Error;
};

// An edit or delete refused because another program is editing the record
// and holds its lock (recordlock.h).
class LockError : public Error {
public:
    using Error::Error;
};

// An error raised by a dataset itself, shown as "Name: message", for example
// "Table1: Cannot perform this operation on a closed dataset".
class DatasetError : public Error {
public:
    DatasetError(const QString& component, const QString& message)
        : Error(QStringLiteral("%1: %2").arg(component, message)) {}
};

} // namespace store
