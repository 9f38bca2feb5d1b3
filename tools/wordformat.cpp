#include "wordformat.h"

#include <QFileInfo>
#include <utility>

namespace tools {
namespace {

const std::array<QByteArrayView, 3> kFieldNames = {"Kelime", "Anlam1", "Anlam2"};

bool isHeader(const std::vector<QByteArray>& fields) {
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
        const qsizetype slash = in.indexOf('\\', from);
        if (slash < 0) {
            out.append(in.sliced(from));
            return {};
        }
        out.append(in.sliced(from, slash - from));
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

WordReader::WordReader(QByteArrayView text, Format format) : m_text(text), m_format(format) {
    if (m_text.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
}

bool WordReader::next(SourceRecord& record) {
    while (m_pos < m_text.size()) {
        record.line = m_line;
        record.fields.clear();
        record.error.clear();
        const bool read = m_format == Format::Tsv ? readTsv(record) : readCsv(record);
        if (!read)
            continue;
        if (record.error.isEmpty() && (record.fields.size() < 2 || record.fields.size() > 3))
            record.error = fieldCountError(record.fields.size());
        const bool first = std::exchange(m_first, false);
        if (first && record.error.isEmpty() && isHeader(record.fields))
            continue;
        return true;
    }
    return false;
}

void WordReader::skipLine() {
    const qsizetype end = m_text.indexOf('\n', m_pos);
    m_pos = end < 0 ? m_text.size() : end + 1;
    ++m_line;
}

bool WordReader::readTsv(SourceRecord& record) {
    const qsizetype end = m_text.indexOf('\n', m_pos);
    QByteArrayView line = m_text.sliced(m_pos, (end < 0 ? m_text.size() : end) - m_pos);
    m_pos = end < 0 ? m_text.size() : end + 1;
    ++m_line;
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

bool WordReader::readCsv(SourceRecord& record) {
    const qsizetype size = m_text.size();
    for (;;) {
        QByteArray& field = record.fields.emplace_back();
        if (m_pos < size && m_text[m_pos] == '"') {
            const int opened = m_line;
            ++m_pos;
            for (;;) {
                const qsizetype quote = m_text.indexOf('"', m_pos);
                if (quote < 0) {
                    record.line = opened;
                    record.error = QStringLiteral("a quote opened here is never closed");
                    m_pos = size;
                    return true;
                }
                const QByteArrayView chunk = m_text.sliced(m_pos, quote - m_pos);
                m_line += int(chunk.count('\n'));
                field.append(chunk);
                m_pos = quote + 1;
                if (m_pos < size && m_text[m_pos] == '"') {
                    field.append('"');
                    ++m_pos;
                    continue;
                }
                break;
            }
            if (m_pos < size && m_text[m_pos] == '\r' && m_pos + 1 < size &&
                m_text[m_pos + 1] == '\n')
                ++m_pos;
            if (m_pos < size && m_text[m_pos] != ',' && m_text[m_pos] != '\n') {
                record.line = m_line;
                record.error = QStringLiteral("text after a closing quote (a quote inside a "
                                              "quoted field is written twice)");
                skipLine();
                return true;
            }
        } else {
            qsizetype end = m_pos;
            while (end < size && m_text[end] != ',' && m_text[end] != '\n')
                ++end;
            QByteArrayView raw = m_text.sliced(m_pos, end - m_pos);
            m_pos = end;
            if (m_pos < size && m_text[m_pos] == '\n' && raw.endsWith('\r'))
                raw.chop(1);
            if (raw.contains('"')) {
                record.line = m_line;
                record.error = QStringLiteral("a quote inside an unquoted field (quote the whole "
                                              "field and write the quote twice)");
                skipLine();
                return true;
            }
            field.append(raw);
            if (record.fields.size() == 1 && raw.isEmpty() &&
                (m_pos == size || m_text[m_pos] == '\n')) {
                skipLine();
                return false; // an empty line
            }
        }
        if (m_pos == size)
            return true;
        if (m_text[m_pos] == '\n') {
            ++m_pos;
            ++m_line;
            return true;
        }
        ++m_pos; // the comma
    }
}

QByteArray headerLine(Format format) {
    QByteArray out;
    appendRecord(out, format, kFieldNames);
    return out;
}

void appendRecord(QByteArray& out, Format format, const std::array<QByteArrayView, 3>& fields) {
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
