// Writes fixture tables with pxlib, an independent library for the format
// (used only to write: its reader is not trusted with memo files).
#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <vector>

namespace oldtabletest {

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

// The byte layout of a written table, taken from its header, for damaging
// it on purpose.
struct Layout {
    int headerSize, blockSize, recordSize;
    qsizetype block(int number) const { return headerSize + qsizetype(number - 1) * blockSize; }
    qsizetype record(int number) const { // in the first block
        return block(1) + 6 + qsizetype(number - 1) * recordSize;
    }
};

inline Layout layoutOf(const QByteArray& db) {
    const auto* p = reinterpret_cast<const uchar*>(db.constData());
    return {qFromLittleEndian<quint16>(p + 2), p[5] * 1024, qFromLittleEndian<quint16>(p)};
}

} // namespace oldtabletest
