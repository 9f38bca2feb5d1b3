// Reads the words out of a legacy word table (the .DB file and the
// .MB file that holds its longer memos), one record at a time.
//
// Only the three text fields Kelime, Anlam1 and Anlam2 are read; every
// other field is stepped over. The reader trusts nothing in the files: each
// link, count and pointer is checked against the file before it is used, and
// any inconsistency ends the reading with a store::Error naming the file
// and, where it helps, the record.
#pragma once

#include "store/error.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace oldtable {

struct LegacyWord {
    QString kelime, anlam1, anlam2;
};

// Whether the bytes (the start of a file, 2 KB is plenty) look like the
// header of an old-format data table, judged by content, not by file name.
bool looksLikeOldTable(const QByteArray& header);

class OldTableReader {
public:
    OldTableReader();
    ~OldTableReader();
    OldTableReader(const OldTableReader&) = delete;
    OldTableReader& operator=(const OldTableReader&) = delete;

    // Opens the .DB file at dbPath; its .MB file is looked for beside it
    // (extension in any case) when a memo first needs it. codePage 0 takes
    // the code page the table records; any other number overrides it.
    // Checks the header and the whole chain of data blocks before returning.
    void open(const QString& dbPath, int codePage = 0);

    // The same over images already in memory; mb null means no .MB file.
    // name stands for the .DB file in messages.
    void openImages(const QByteArray& db, const QByteArray* mb, const QString& name,
                    int codePage = 0);

    void close();
    bool isOpen() const;

    // The records the data blocks hold, which is what next() delivers.
    qint64 recordCount() const;
    // The record count the header claims, which may differ on a damaged file.
    qint64 headerRecordCount() const;
    // The code page the text is decoded with.
    int codePage() const;
    // The table's format version times ten: 30, 35, 40, 50 or 70.
    int formatVersion() const;
    // The size of a data block in bytes.
    int blockSize() const;

    // Reads the next record into word, reusing its strings' storage.
    // Returns false after the last record.
    bool next(LegacyWord& word);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace oldtable
