// Fuzz target of the dictionary readers, built twice: as fuzz_stardict
// (FUZZ_STARDICT) and as fuzz_dictd. The input is the dictionary's files:
//
//   byte 0        bit 0: the articles are a .dict.dz (the bytes as given,
//                 so the mutations reach the dictzip reader), else a .dict
//   bytes 1-2     length of the first file (the .ifo, or the .index)
//   bytes 3-4     StarDict only: length of the .idx
//   the rest      those files, then the articles
//
// The reader must either refuse with formats::Error or give words whose
// fields are UTF-8. The words it gives, written back with the same format's
// writer and read again, are the same words: that is the round trip an
// export and an import make.
#include "tools/formats/dictd.h"
#include "tools/formats/formaterror.h"
#include "tools/formats/stardict.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using Words = std::vector<formats::Word>;

bool writeFile(const QString& path, QByteArrayView bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           f.write(bytes.data(), bytes.size()) == bytes.size();
}

template <typename Reader> Words readAll(const QString& path, bool& refused) {
    Words words;
    refused = false;
    try {
        Reader reader(path);
        formats::Word w;
        while (reader.next(w))
            words.push_back(w);
    } catch (const formats::Error&) {
        refused = true;
    }
    return words;
}

#ifdef FUZZ_STARDICT
using Reader = formats::StarDictReader;
const char* kName = "fuzz_stardict";
#else
using Reader = formats::DictdReader;
const char* kName = "fuzz_dictd";
#endif

bool carriable(const formats::Word& w) {
    const auto hasNul = [](const QByteArray& b) { return b.contains('\0'); };
#ifdef FUZZ_STARDICT
    return !hasNul(w.kelime) && !hasNul(w.anlam1) && !hasNul(w.anlam2) && w.kelime.size() < 256;
#else
    return !hasNul(w.kelime) && !hasNul(w.anlam1) && !hasNul(w.anlam2) &&
           !w.kelime.contains('\t') && !w.kelime.contains('\n') && !w.kelime.contains('\r') &&
           !formats::dictdKey(w.kelime).startsWith("00-database") &&
           !formats::dictdKey(w.kelime).startsWith("00database") && !w.kelime.trimmed().isEmpty();
#endif
}

bool run(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
#ifdef FUZZ_STARDICT
    if (input.size() < 5)
        return true;
#else
    if (input.size() < 3)
        return true;
#endif
    const bool dz = input[0] & 1;
    const qsizetype first = qsizetype(uint8_t(input[1])) << 8 | uint8_t(input[2]);
    QDir(dir.path()).removeRecursively();
    QDir().mkpath(dir.path());
#ifdef FUZZ_STARDICT
    const qsizetype second = qsizetype(uint8_t(input[3])) << 8 | uint8_t(input[4]);
    const QByteArrayView body = input.sliced(5);
    const QByteArrayView ifo = body.first(qMin(first, body.size()));
    const QByteArrayView idx =
        body.sliced(ifo.size()).first(qMin(second, body.size() - ifo.size()));
    const QByteArrayView dict = body.sliced(ifo.size() + idx.size());
    const QString path = dir.filePath(QStringLiteral("d.ifo"));
    writeFile(path, ifo);
    writeFile(dir.filePath(QStringLiteral("d.idx")), idx);
#else
    const QByteArrayView body = input.sliced(3);
    const QByteArrayView index = body.first(qMin(first, body.size()));
    const QByteArrayView dict = body.sliced(index.size());
    const QString path = dir.filePath(QStringLiteral("d.index"));
    writeFile(path, index);
#endif
    writeFile(dir.filePath(dz ? QStringLiteral("d.dict.dz") : QStringLiteral("d.dict")), dict);

    bool refused = false;
    const Words words = readAll<Reader>(path, refused);
    if (refused)
        return true;
    formats::WordList list;
    Words kept;
    for (const formats::Word& w : words) {
        if (!w.kelime.isValidUtf8() || !w.anlam1.isValidUtf8() || !w.anlam2.isValidUtf8()) {
            std::fprintf(stderr, "a word that is not UTF-8 came through\n");
            return false;
        }
        if (carriable(w)) {
            list.append(w.kelime, w.anlam1, w.anlam2);
            kept.push_back(w);
        }
    }
    QTemporaryDir out;
    try {
#ifdef FUZZ_STARDICT
        const QString back = out.filePath(QStringLiteral("b.ifo"));
        formats::writeStarDict(back, list, {});
        const auto less = [](const formats::Word& a, const formats::Word& b) {
            return formats::starDictCompare(a.kelime, b.kelime) < 0;
        };
#else
        const QString back = out.filePath(QStringLiteral("b.index"));
        formats::writeDictd(back, list, {});
        const auto less = [](const formats::Word& a, const formats::Word& b) {
            return formats::dictdKey(a.kelime) < formats::dictdKey(b.kelime);
        };
#endif
        bool again = false;
        Words read = readAll<Reader>(back, again);
        std::stable_sort(kept.begin(), kept.end(), less);
        bool same = !again && read.size() == kept.size();
        for (size_t i = 0; same && i < kept.size(); ++i)
            same = read[i].kelime == kept[i].kelime && read[i].anlam1 == kept[i].anlam1 &&
                   read[i].anlam2 == kept[i].anlam2;
        if (!same) {
            std::fprintf(stderr, "%zu words written back, %zu read again%s\n", kept.size(),
                         read.size(), again ? " (refused)" : "");
            return false;
        }
    } catch (const formats::Error& e) {
        std::fprintf(stderr, "writing the words back failed: %s\n", e.what());
        return false;
    }
    return true;
}

} // namespace

#ifndef FUZZ_STANDALONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!run(data, size))
        __builtin_trap();
    return 0;
}

#else

#include "runner.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
#ifdef FUZZ_STARDICT
    const QString corpus = QStringLiteral(FUZZ_CORPUS "/stardict");
#else
    const QString corpus = QStringLiteral(FUZZ_CORPUS "/dictd");
#endif
    return fuzz::runnerMain(
        argc, argv,
        {kName, corpus, corpus + QStringLiteral(".dict"), 4096, [](const QByteArray& input) {
             // An exact-size copy, so that reading past the end is caught.
             std::vector<uint8_t> exact(input.begin(), input.end());
             return run(exact.data(), exact.size());
         }});
}

#endif
