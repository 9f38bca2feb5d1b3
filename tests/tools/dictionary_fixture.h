// Helpers of the dictionary tests: the data command run in process, and
// dictionary files put together byte by byte, as another program would.
#pragma once

#include "tools/datacommand.h"
#include "tools/formats/dictd.h"
#include "wordfile_fixture.h"

#include <QBuffer>
#include <QtTest>
#include <zlib.h>

namespace fixture {

struct Run {
    int code = -1;
    QString out;
    QString err;
};

inline Run dataCommand(QStringList args) {
    args.prepend(QStringLiteral("sarvelik-data"));
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    Run run;
    run.code = tools::runDataCommand(args, out, err);
    run.out = QString::fromUtf8(out.data());
    run.err = QString::fromUtf8(err.data());
    return run;
}

// The words of a table as the TSV export writes them, header included.
inline QByteArray tsvOf(const QString& table) {
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    tools::runDataCommand({"sarvelik-data", "export", table}, out, err);
    return out.data();
}

inline QByteArray be32(quint32 v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(b, 4);
}

// Plain gzip, as gzip(1) writes it.
inline QByteArray gzipped(const QByteArray& data) {
    z_stream z{};
    deflateInit2(&z, 6, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size())) + 32), Qt::Uninitialized);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(out.size() - qsizetype(z.avail_out));
    deflateEnd(&z);
    return out;
}

// A StarDict dictionary at base (.ifo, .idx, .dict) from entries of a
// headword and its raw article data; the .ifo lines beyond the first are
// given whole so that tests can spoil them.
struct StarDictEntry {
    QByteArray word;
    QByteArray data;
};

inline QByteArray starDictIndex(const QList<StarDictEntry>& entries, QByteArray& dict,
                                bool offsets64 = false) {
    QByteArray idx;
    for (const StarDictEntry& e : entries) {
        idx += e.word + '\0';
        if (offsets64)
            idx += be32(0);
        idx += be32(quint32(dict.size())) + be32(quint32(e.data.size()));
        dict += e.data;
    }
    return idx;
}

inline void writeStarDict(const QString& base, const QList<StarDictEntry>& entries,
                          const QByteArray& extraInfo = {}, bool offsets64 = false) {
    QByteArray dict;
    const QByteArray idx = starDictIndex(entries, dict, offsets64);
    writeFile(base + ".idx", idx);
    writeFile(base + ".dict", dict);
    QByteArray ifo = "StarDict's dict ifo file\n";
    ifo += offsets64 ? "version=3.0.0\nidxoffsetbits=64\n" : "version=2.4.2\n";
    ifo += "wordcount=" + QByteArray::number(entries.size()) + "\n";
    ifo += "idxfilesize=" + QByteArray::number(idx.size()) + "\nbookname=Test\n" + extraInfo;
    writeFile(base + ".ifo", ifo);
}

// A dictd database at base (.index, .dict) from index lines of a key, an
// article and perhaps the headword as written.
struct DictdEntry {
    DictdEntry(QByteArray k, QByteArray a, QByteArray o = {})
        : key(std::move(k)), article(std::move(a)), original(std::move(o)) {}
    QByteArray key;
    QByteArray article;
    QByteArray original;
};

inline void writeDictd(const QString& base, const QList<DictdEntry>& entries) {
    QByteArray index, dict;
    for (const DictdEntry& e : entries) {
        index += e.key + '\t' + formats::dictdBase64(quint64(dict.size())) + '\t' +
                 formats::dictdBase64(quint64(e.article.size()));
        if (!e.original.isEmpty())
            index += '\t' + e.original;
        index += '\n';
        dict += e.article;
    }
    writeFile(base + ".index", index);
    writeFile(base + ".dict", dict);
}

} // namespace fixture
