// The one kind of failure of the dictionary format readers and writers: a
// message that names the file and, where there is one, the entry.
#pragma once

#include <QString>
#include <stdexcept>

namespace formats {

class Error : public std::runtime_error {
public:
    explicit Error(const QString& message) : std::runtime_error(message.toUtf8().toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace formats
