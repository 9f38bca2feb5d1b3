// The data command's work on a word table file: make one, fill it from a
// word list, write it out as one, and tell whether it is usable.
//
// Only createWordFile() and importWords() may make a file; everything else
// opens an existing file, and export and check open it read-only.
#pragma once

#include "wordformat.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace tools {

// A fault of a source file, shown as "SOURCE:LINE: message".
struct SourceError {
    int line = 0;
    QString message;
    QString where; // when set, names the record instead of line ("SOURCE: entry 3 (word)")
};

// Makes a new file holding an empty word table with its index. Refuses a
// file that exists. Throws store::Error.
void createWordFile(const QString& path);

struct ImportResult {
    bool created = false;      // file did not exist and was made
    qint64 read = 0;           // records read from the source
    qint64 added = 0;          // words written
    qint64 total = 0;          // words in the table afterwards
    qint64 errorCount = 0;     // faults found in the source; then nothing was written
    QList<SourceError> errors; // the first of them, at most kMaxReportedErrors; for a
                               // legacy table, line is the record's number
    int codePage = 0;          // legacy table: the code page its text was read in
    qint64 claimed = -1;       // legacy table: the records its header claims
};
inline constexpr int kMaxReportedErrors = 20;

// Adds the words of source to the word table in file, making the file first
// if it does not exist. Into an empty table the indexes are built after the
// rows, in the same transaction. All or nothing: a fault anywhere in the source
// writes nothing (and leaves no file it made). Faults of the source come
// back in the result; failures of the file or the engine throw store::Error.
ImportResult importWords(const QString& file, const QString& source, Format format);
// The same for the whole text of a source read already; source names it in
// messages.
ImportResult importWordText(const QString& file, QByteArrayView text, const QString& source,
                            Format format);

// One record of another kind of source, and what names it in messages.
struct ForeignRecord {
    std::array<QByteArray, 3> fields; // Kelime, Anlam1, Anlam2, UTF-8 not yet checked
    QString where;
};
// Fills record and returns true, or returns false at the end. A fault of
// the source that stops the import throws; nothing is written then.
using NextRecord = std::function<bool(ForeignRecord& record)>;

// importWords() for records that come from elsewhere (a dictionary file):
// the same checks, the same all or nothing.
ImportResult importRecords(const QString& file, const NextRecord& next);

// Calls take with the fields of every word of file, in the program's order.
// Returns the number of words. Throws store::Error.
using TakeWord =
    std::function<void(QByteArrayView kelime, QByteArrayView anlam1, QByteArrayView anlam2)>;
qint64 forEachWord(const QString& file, const TakeWord& take);

// Whether the file at path is a legacy word table, judged by its
// first bytes whatever its name.
bool isLegacyTable(const QString& path);

// importWords() for a legacy table: source is its .DB file, the .MB
// file beside it holds the longer memos. codePage 0 takes the one the table
// records. A damaged table throws store::Error naming the file.
ImportResult importLegacyWords(const QString& file, const QString& source, int codePage = 0);

// Writes the header line and every word of file to out, in the order the
// program lists them (store::orderBySql()). Returns the number of words.
// Throws store::Error.
qint64 exportWords(const QString& file, QIODevice& out, Format format);

struct UpgradeResult {
    QStringList rebuilt; // the indexes made again; empty when all were current
    qint64 words = 0;
};

// Makes again the indexes of file that an earlier version of the program
// made (store::upgradeIndexes), in one transaction; every word stays as it
// is. Throws store::Error.
UpgradeResult upgradeWordFile(const QString& file);

struct CheckReport {
    bool usable = false;
    qint64 wordCount = -1; // -1 when the table could not be counted
    QStringList problems;  // why it is not usable
    QStringList notes;     // worth knowing, but no reason to refuse it
};

// Looks at file read-only. Never throws for a fault of the file.
CheckReport checkWordTable(const QString& file);

} // namespace tools
