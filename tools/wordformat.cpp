/*
 * Turns the bytes of a word list into records and back. A reader holds a view of the whole text
 * and one position in it; each call to next() clears the caller's record, lets the TSV or CSV
 * routine fill it and move the position on, then checks the field count and drops a heading.
 * Faults travel as text inside the record, so the caller can carry on. The writing side appends to
 * a buffer the caller owns, escaping or quoting fields so that reading gives back the same bytes.
 */
#include "wordformat.h"

#include <QFileInfo>
#include <utility>

namespace tools {
namespace {

const std::array<QByteArrayView, 3> kFieldNames = {"Kelime", "Anlam1", "Anlam2"};

bool isHeader(const std::vector<QByteArray>& fields) {
    // The size test also keeps i inside kFieldNames in the loop below.
    if (fields.size() < 2 || fields.size() > 3)
        return false;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (QByteArrayView(fields[i]).compare(kFieldNames[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

QString fieldCountError(size_t count) {
    if (count < 2)
        return QStringLiteral("a headword without a meaning: expected Kelime, Anlam1 and "
                              "optionally Anlam2");
    return QStringLiteral("%1 fields; at most 3 are allowed (Kelime, Anlam1, Anlam2)").arg(count);
}

// Undoes the TSV escapes of one field; an empty string on success.
QString unescapeTsv(QByteArrayView in, QByteArray& out) {
    out.clear();
    qsizetype from = 0;
    for (;;) {
        // Copies whole stretches between backslashes. For the four bytes a\tb the slash is at 1:
        // "a" is copied, a tab added, and from becomes 3, where "b" follows.
        const qsizetype slash = in.indexOf('\\', from);
        if (slash < 0) {
            out.append(in.sliced(from));
            return {};
        }
        out.append(in.sliced(from, slash - from));
        // Must come before the switch, which reads the byte after the backslash.
        if (slash + 1 == in.size())
            return QStringLiteral("a backslash at the end of a field (write \\\\ for a backslash)");
        switch (in[slash + 1]) {
        case 'n':
            out.append('\n');
            break;
        case 't':
            out.append('\t');
            break;
        case 'r':
            out.append('\r');
            break;
        case '\\':
            out.append('\\');
            break;
        default:
            return QStringLiteral("unknown escape \\%1 (only \\n, \\t, \\r and \\\\ are allowed)")
                .arg(QString::fromUtf8(in.sliced(slash + 1, 1)));
        }
        from = slash + 2;
    }
}

void appendTsvField(QByteArray& out, QByteArrayView field) {
    for (const char c : field) {
        switch (c) {
        // The backslash is escaped too, or a field holding a backslash and an n would be read back
        // as a line break.
        case '\\':
            out.append("\\\\");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\t':
            out.append("\\t");
            break;
        case '\r':
            out.append("\\r");
            break;
        default:
            out.append(c);
        }
    }
}

void appendCsvField(QByteArray& out, QByteArrayView field) {
    // A carriage return needs quotes as well, because readCsv() drops one that ends an unquoted
    // field before a line feed.
    const bool quote =
        field.contains(',') || field.contains('"') || field.contains('\n') || field.contains('\r');
    if (!quote) {
        out.append(field);
        return;
    }
    out.append('"');
    for (const char c : field) {
        if (c == '"')
            out.append('"');
        out.append(c);
    }
    out.append('"');
}

} // namespace

std::optional<Format> formatByName(const QString& name) {
    if (name.compare(QLatin1String("tsv"), Qt::CaseInsensitive) == 0)
        return Format::Tsv;
    if (name.compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        return Format::Csv;
    return std::nullopt;
}

std::optional<Format> formatByExtension(const QString& path) {
    return formatByName(QFileInfo(path).suffix());
}

WordReader::WordReader(QByteArrayView text, Format format) : text_(text), format_(format) {
    // Left in, the mark would become part of the first field and hide a heading.
    if (text_.startsWith("\xEF\xBB\xBF"))
        pos_ = 3;
}

bool WordReader::next(SourceRecord& record) {
    while (pos_ < text_.size()) {
        record.line = line_;
        record.fields.clear();
        record.error.clear();
        const bool read = format_ == Format::Tsv ? readTsv(record) : readCsv(record);
        if (!read)
            continue;
        // A record that already has an error keeps it; its fields are partial, so their count
        // means nothing.
        if (record.error.isEmpty() && (record.fields.size() < 2 || record.fields.size() > 3))
            record.error = fieldCountError(record.fields.size());
        // Only the first non-empty record can be a heading, and a malformed one uses up the
        // chance; the same words further down are data.
        const bool first = std::exchange(first_, false);
        if (first && record.error.isEmpty() && isHeader(record.fields))
            continue;
        return true;
    }
    return false;
}

void WordReader::skipLine() {
    const qsizetype end = text_.indexOf('\n', pos_);
    pos_ = end < 0 ? text_.size() : end + 1;
    ++line_;
}

bool WordReader::readTsv(SourceRecord& record) {
    const qsizetype end = text_.indexOf('\n', pos_);
    QByteArrayView line = text_.sliced(pos_, (end < 0 ? text_.size() : end) - pos_);
    // Moves past the line before looking at it, so an early return on a bad field still leaves the
    // reader at the next record.
    pos_ = end < 0 ? text_.size() : end + 1;
    ++line_;
    if (line.endsWith('\r'))
        line.chop(1);
    if (line.isEmpty())
        return false;
    qsizetype from = 0;
    for (;;) {
        const qsizetype tab = line.indexOf('\t', from);
        const QByteArrayView raw = line.sliced(from, (tab < 0 ? line.size() : tab) - from);
        QByteArray& field = record.fields.emplace_back();
        if (const QString error = unescapeTsv(raw, field); !error.isEmpty()) {
            record.error = error;
            return true;
        }
        if (tab < 0)
            return true;
        from = tab + 1;
    }
}

// Goes field by field, not line by line, as a quoted field may span lines. After each field, what
// stopped it decides: the end of the text or a line feed ends the record, a comma starts another
// field, even an empty one at the very end.
bool WordReader::readCsv(SourceRecord& record) {
    const qsizetype size = text_.size();
    for (;;) {
        QByteArray& field = record.fields.emplace_back();
        if (pos_ < size && text_[pos_] == '"') {
            const int opened = line_;
            ++pos_;
            for (;;) {
                const qsizetype quote = text_.indexOf('"', pos_);
                if (quote < 0) {
                    record.line = opened;
                    record.error = QStringLiteral("a quote opened here is never closed");
                    pos_ = size;
                    return true;
                }
                const QByteArrayView chunk = text_.sliced(pos_, quote - pos_);
                line_ += int(chunk.count('\n'));
                field.append(chunk);
                pos_ = quote + 1;
                // A doubled quote stands for one and the field goes on; a single one closes it.
                if (pos_ < size && text_[pos_] == '"') {
                    field.append('"');
                    ++pos_;
                    continue;
                }
                break;
            }
            if (pos_ < size && text_[pos_] == '\r' && pos_ + 1 < size && text_[pos_ + 1] == '\n')
                ++pos_;
            if (pos_ < size && text_[pos_] != ',' && text_[pos_] != '\n') {
                record.line = line_;
                record.error = QStringLiteral("text after a closing quote (a quote inside a "
                                              "quoted field is written twice)");
                skipLine();
                return true;
            }
        } else {
            qsizetype end = pos_;
            while (end < size && text_[end] != ',' && text_[end] != '\n')
                ++end;
            QByteArrayView raw = text_.sliced(pos_, end - pos_);
            pos_ = end;
            // Only a carriage return before a line feed is dropped; at the end of the text it
            // stays in the field.
            if (pos_ < size && text_[pos_] == '\n' && raw.endsWith('\r'))
                raw.chop(1);
            if (raw.contains('"')) {
                record.line = line_;
                record.error = QStringLiteral("a quote inside an unquoted field (quote the whole "
                                              "field and write the quote twice)");
                skipLine();
                return true;
            }
            field.append(raw);
            // A line with just a comma has two fields, so it is a record and not an empty line.
            if (record.fields.size() == 1 && raw.isEmpty() &&
                (pos_ == size || text_[pos_] == '\n')) {
                skipLine();
                return false; // an empty line
            }
        }
        if (pos_ == size)
            return true;
        if (text_[pos_] == '\n') {
            ++pos_;
            ++line_;
            return true;
        }
        ++pos_; // the comma
    }
}

QByteArray headerLine(Format format) {
    QByteArray out;
    appendRecord(out, format, kFieldNames);
    return out;
}

void appendRecord(QByteArray& out, Format format, const std::array<QByteArrayView, 3>& fields) {
    // Empty fields are written too, so a word without a second meaning ends in a separator, as in
    // "ev,house," for CSV.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (format == Format::Tsv) {
            if (i > 0)
                out.append('\t');
            appendTsvField(out, fields[i]);
        } else {
            if (i > 0)
                out.append(',');
            appendCsvField(out, fields[i]);
        }
    }
    out.append(format == Format::Tsv ? "\n" : "\r\n");
}

} // namespace tools
