// Fuzz target of the word file reader: byte 0 picks the format (bit 0: CSV,
// else TSV), the rest is the file. Every record must come back either with
// an error and a line inside the file, or as words that survive the trip
// out and back: written with the same format's writer (and with the other
// format's) after a header line, then read again, they are the same words,
// with no error. Also in the importer's terms: a word whose fields are not
// UTF-8 is one the import refuses, so it takes no part in the trip.
//
// The standalone runner (FUZZ_STANDALONE) also puts every 50th input through
// the whole data command, importWords() into a new word table file and
// exportWords() out of it: the import either reports faults, each at a line
// of the file, and leaves no file, or takes every word the reader gave, and
// the export read back gives those words.
//
// Built with clang's -fsanitize=fuzzer this is a libFuzzer target over the
// reader; built with FUZZ_STANDALONE it is a bounded mutation runner.
#include "tools/wordformat.h"

#include <QStringDecoder>
#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {

using tools::Format;
using Words = std::vector<std::array<QByteArray, 3>>;

struct Outcome {
    Words words;    // records without an error, Anlam2 "" where absent
    int errors = 0; // records with an error
    bool ok = true; // every line inside the file, lines in order
};

Outcome readAll(QByteArrayView text, Format format) {
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    Outcome out;
    tools::WordReader reader(text, format);
    tools::SourceRecord record;
    int last = 0;
    while (reader.next(record)) {
        if (record.line < 1 || record.line > lines || record.line < last) {
            std::fprintf(stderr,
                         "record at line %d; the file has %d lines, the one before was "
                         "at %d\n",
                         record.line, lines, last);
            out.ok = false;
        }
        last = record.line;
        if (!record.error.isEmpty()) {
            ++out.errors;
            continue;
        }
        if (record.fields.size() < 2 || record.fields.size() > 3) {
            std::fprintf(stderr, "line %d: %zu fields and no error\n", record.line,
                         record.fields.size());
            out.ok = false;
            continue;
        }
        out.words.push_back({record.fields[0], record.fields[1],
                             record.fields.size() > 2 ? record.fields[2] : QByteArray()});
    }
    return out;
}

QByteArray write(const Words& words, Format format) {
    QByteArray out = tools::headerLine(format);
    for (const auto& w : words)
        tools::appendRecord(out, format, {w[0], w[1], w[2]});
    return out;
}

bool isUtf8(const std::array<QByteArray, 3>& word) {
    for (const QByteArray& field : word) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        (void)utf8.decode(field);
        if (utf8.hasError())
            return false;
    }
    return true;
}

const char* formatName(Format f) {
    return f == Format::Csv ? "CSV" : "TSV";
}

// The words of a file survive being written in a format and read back.
bool roundTrip(const Words& words, Format from, Format to) {
    const QByteArray written = write(words, to);
    const Outcome back = readAll(written, to);
    if (back.ok && back.errors == 0 && back.words == words)
        return true;
    std::fprintf(stderr, "%s words written as %s and read back: %d errors, %zu words of %zu\n",
                 formatName(from), formatName(to), back.errors, back.words.size(), words.size());
    for (size_t i = 0; i < std::min(words.size(), back.words.size()); ++i) {
        if (words[i] != back.words[i]) {
            std::fprintf(stderr, "  first difference at word %zu\n", i);
            break;
        }
    }
    return false;
}

bool runReader(const uint8_t* data, size_t size, Words* taken = nullptr) {
    if (size == 0)
        return true;
    const Format format = (data[0] & 1) ? Format::Csv : Format::Tsv;
    const QByteArrayView text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const Outcome read = readAll(text, format);
    Words words;
    for (const auto& w : read.words) {
        if (isUtf8(w))
            words.push_back(w);
    }
    if (taken)
        *taken = words;
    return read.ok && roundTrip(words, format, format) &&
           roundTrip(words, format, format == Format::Csv ? Format::Tsv : Format::Csv);
}

} // namespace

#ifndef FUZZ_STANDALONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!runReader(data, size))
        __builtin_trap();
    return 0;
}

#else

#include "runner.h"
#include "store/error.h"
#include "tools/wordtable.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// The whole import and export of the data command, on real files.
bool runImport(const uint8_t* data, size_t size, const Words& readerWords) {
    static QTemporaryDir dir;
    const Format format = (data[0] & 1) ? Format::Csv : Format::Tsv;
    const QString source = dir.filePath(format == Format::Csv ? QStringLiteral("words.csv")
                                                              : QStringLiteral("words.tsv"));
    const QString table = dir.filePath(QStringLiteral("lekvor_tablo.DB"));
    QFile::remove(table);
    {
        QFile f(source);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        f.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    }
    const QByteArrayView text(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const int lines = int(std::count(text.begin(), text.end(), '\n')) + 1;
    try {
        const tools::ImportResult result = tools::importWords(table, source, format);
        if (result.errorCount > 0) {
            for (const tools::SourceError& e : result.errors) {
                if (e.line < 1 || e.line > lines) {
                    std::fprintf(stderr, "import fault at line %d of %d: %s\n", e.line, lines,
                                 qPrintable(e.message));
                    return false;
                }
            }
            if (QFile::exists(table)) {
                std::fprintf(stderr, "a failed import left its file\n");
                return false;
            }
            return true;
        }
        if (result.added != qint64(readerWords.size())) {
            std::fprintf(stderr, "import took %lld words, the reader gave %zu\n",
                         static_cast<long long>(result.added), readerWords.size());
            return false;
        }
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        tools::exportWords(table, out, format);
        Words back = readAll(out.data(), format).words;
        Words expected = readerWords;
        std::sort(back.begin(), back.end());
        std::sort(expected.begin(), expected.end());
        if (back != expected) {
            std::fprintf(stderr, "export read back gives %zu words, %zu went in\n", back.size(),
                         expected.size());
            return false;
        }
    } catch (const store::Error& e) {
        std::fprintf(stderr, "import or export failed: %s\n", e.what());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    long count = 0;
    return fuzz::runnerMain(
        argc, argv,
        {"fuzz_wordfile", QStringLiteral(FUZZ_CORPUS "/wordfile"),
         QStringLiteral(FUZZ_CORPUS "/wordfile.dict"), 8192, [&](const QByteArray& input) {
             if (input.isEmpty())
                 return true;
             // An exact-size copy, so that reading past the end is caught.
             std::vector<uint8_t> exact(input.begin(), input.end());
             Words words;
             if (!runReader(exact.data(), exact.size(), &words))
                 return false;
             return ++count % 50 != 0 || runImport(exact.data(), exact.size(), words);
         }});
}

#endif
