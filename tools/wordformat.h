// The two text forms of a word list: TSV and CSV, UTF-8, one word a record
// with the fields Kelime, Anlam1 and Anlam2.
//
// TSV: one record a line, fields split by tabs; a field's line breaks, tabs
// and backslashes are written as \n, \r, \t and \\.
// CSV: RFC 4180; a field holding a comma, a quote or a line break is quoted,
// its quotes doubled.
//
// Both readers skip a leading byte order mark, empty lines, and a first
// line that names the fields ("Kelime", "Anlam1"[, "Anlam2"]).
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tools {

enum class Format { Tsv, Csv };

// "tsv" or "csv", case ignored.
std::optional<Format> formatByName(const QString& name);
// By the file name's extension, .tsv or .csv, case ignored.
std::optional<Format> formatByExtension(const QString& path);

// One record of a source file, its fields with escapes and quotes undone
// and still in the file's bytes (not yet checked to be UTF-8).
struct SourceRecord {
    int line = 0; // where the record, or its fault, lies; from 1
    std::vector<QByteArray> fields;
    QString error; // set when the record is malformed; fields are then partial
};

// Reads the records of a source file's whole text, which must outlive it.
class WordReader {
public:
    WordReader(QByteArrayView text, Format format);

    // The next record, or false at the end. A malformed record comes back
    // with its error set, and reading goes on after it, except after an
    // unterminated quote, which runs to the end.
    bool next(SourceRecord& record);

private:
    bool readTsv(SourceRecord& record); // false: an empty line
    bool readCsv(SourceRecord& record);
    void skipLine();

    QByteArrayView text_;
    Format format_;
    qsizetype pos_ = 0;
    int line_ = 1;
    bool first_ = true;
};

// The line naming the fields, with its line end.
QByteArray headerLine(Format format);

// Appends one record and its line end (LF for TSV, CRLF for CSV) to out.
void appendRecord(QByteArray& out, Format format, const std::array<QByteArrayView, 3>& fields);

} // namespace tools
