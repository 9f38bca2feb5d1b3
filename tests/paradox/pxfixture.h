// Writes fixture tables with the independent Paradox library (used only to
// write: its reader is not trusted with memo files).
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace paradoxtest {

struct PxField {
    QByteArray name;
    char type; // the library's field type codes, the same as the format's
    int size;
};

// Writes dbPath and its .MB file beside it. Values are raw bytes already in
// the table's code page; for Long fields the value is a decimal number.
// An empty password writes an unprotected table. Throws on failure.
void writeWithPxlib(const QString& dbPath, const std::vector<PxField>& fields,
                    const std::vector<std::vector<QByteArray>>& records, int codePage,
                    const QByteArray& password = {});

} // namespace paradoxtest
