// Fuzz target of the legacy table reader. One input holds both files:
//   byte 0: options (bits 0-1 pick the code page override, bit 2 drops the
//           .MB file), bytes 1-4: the .DB image's length (little-endian),
//   then the .DB image, then the .MB image.
// Built with clang's -fsanitize=fuzzer this is a libFuzzer target; built
// with OLDTABLE_FUZZ_STANDALONE it is a bounded mutation runner over tables
// made by the test kit, which also writes those tables as a seed corpus.
#include "store/oldtable/oldtablereader.h"
#include "tablebuilder.h"

#include <QtEndian>
#include <cstddef>
#include <cstdint>

namespace {

// Takes one input apart and reads its table to the end or to the first store::Error. Both images
// are views into data rather than copies, so data has to stay valid for as long as the reader uses
// them. An input under five bytes has no complete prefix and is ignored.
int runOne(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    const int options = data[0];
    const size_t rest = size - 5;
    // Clamping keeps a mutated length usable: with 105 input bytes and a stored length of
    // 0xFFFFFFFF, rest is 100, so db takes those 100 bytes and mb is empty.
    const size_t dbLength = std::min<size_t>(qFromLittleEndian<quint32>(data + 1), rest);
    const auto* bytes = reinterpret_cast<const char*>(data + 5);
    const QByteArray db = QByteArray::fromRawData(bytes, qsizetype(dbLength));
    const QByteArray mb = QByteArray::fromRawData(bytes + dbLength, qsizetype(rest - dbLength));
    oldtable::looksLikeOldTable(db.left(2048));
    // Entry 0 leaves the choice to the reader. The reader does not support 866, so option value 3
    // drives that refusal.
    static const int codePages[] = {0, 1254, 857, 866};
    // store::Error is the expected answer to a damaged table and ends the input quietly. An
    // exception of another type passes through and ends the run.
    try {
        oldtable::OldTableReader reader;
        reader.openImages(db, (options & 4) ? nullptr : &mb, QStringLiteral("fuzz.DB"),
                          codePages[options & 3]);
        oldtable::LegacyWord word;
        while (reader.next(word)) {
        }
    } catch (const store::Error&) {
    }
    return 0;
}

} // namespace

#ifndef OLDTABLE_FUZZ_STANDALONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return runOne(data, size);
}

#else

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace oldtabletest;

QByteArray pack(const TableImage& image, int options) {
    QByteArray input(5, '\0');
    input[0] = char(options);
    qToLittleEndian<quint32>(quint32(image.db.size()), input.data() + 1);
    return input + image.db + image.mb;
}

// Twelve records at four a block give three data blocks per table, plus an empty one where
// emptyFirst is set, so there are chain links to follow and to damage.
std::vector<QByteArray> makeSeeds() {
    struct Variant {
        int versionId, blockKb;
        bool reverse, emptyFirst;
    };
    const Variant variants[] = {
        {3, 1, false, false}, {12, 2, true, false}, {10, 4, false, true}, {5, 3, true, true}};
    std::vector<QByteArray> seeds;
    int n = 0;
    for (const Variant& v : variants) {
        TableSpec layout;
        layout.versionId = v.versionId;
        layout.blockKb = v.blockKb;
        layout.reverseBlocks = v.reverse;
        layout.emptyBlockFirst = v.emptyFirst;
        layout.recordsPerBlock = 4;
        layout.fields = {{"Sira", kShort, 2},
                         {"Kelime", kAlpha, 24},
                         {"Anlam1", kMemo, 20},
                         {"Anlam2", kFmtMemo, 14}};
        for (int i = 0; i < 12; ++i) {
            const QByteArray text =
                QByteArray("\xDD\xFE\xF0 anlam\r\n").repeated(1 + (i * 37) % 700);
            // The cuts reach different memo placements. Anlam1 keeps 10 bytes in the record, so
            // lengths 0 and 9 stay there while 18 and 27 go to a shared block. Anlam2 keeps 4, so
            // its 5-byte values are shared; at i = 6 the text is 223 * 11 = 2453 bytes and takes a
            // block of its own.
            layout.records.push_back({QByteArray(2, char(i)), "kelime\xFD" + QByteArray::number(i),
                                      text.left((i % 4) * 9), text.left(i % 3 ? 5 : 3000)});
        }
        seeds.push_back(pack(buildTable(layout), n++ % 3));
    }
    return seeds;
}

void mutate(QByteArray& input, std::mt19937& rng) {
    static const quint32 interesting[] = {0,      1,          2,          0x7F,       0x80,
                                          0xFF,   0x100,      0x7FFF,     0x8000,     0xFFFF,
                                          0x1000, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0xFF00FF00};
    const int steps = 1 + int(rng() % 6);
    // Truncation can leave nothing, and the modulo by span below would then divide by zero, so an
    // empty input ends the loop.
    for (int s = 0; s < steps && !input.isEmpty(); ++s) {
        // Half of the changes land in the first 4 KB, where the headers are.
        const qsizetype span = (rng() % 2) ? std::min<qsizetype>(input.size(), 4096) : input.size();
        const qsizetype at = qsizetype(rng() % quint32(span));
        const quint32 value = interesting[rng() % std::size(interesting)];
        switch (rng() % 6) {
        case 0:
            input[at] = char(input[at] ^ (1 << (rng() % 8)));
            break;
        case 1:
            // The value is cut to the width written: 0x100 becomes 0 here, and 0x7FFFFFFF becomes
            // 0xFFFF in the two-byte case.
            input[at] = char(value);
            break;
        case 2:
            if (at + 2 <= input.size())
                qToLittleEndian<quint16>(quint16(value), input.data() + at);
            break;
        case 3:
            if (at + 4 <= input.size())
                qToLittleEndian<quint32>(value, input.data() + at);
            break;
        case 4:
            input.truncate(at);
            break;
        default: {
            // Copies up to 63 bytes over another place. Near the end fewer bytes are replaced than
            // put in, so the input grows: with 100 bytes, at = 90 and length = 40, ten go and
            // forty come, giving 130.
            const qsizetype from = qsizetype(rng() % quint32(input.size()));
            const qsizetype length =
                std::min<qsizetype>(qsizetype(rng() % 64), input.size() - from);
            const QByteArray chunk = input.mid(from, length);
            input.replace(at, std::min<qsizetype>(length, input.size() - at), chunk);
        }
        }
    }
}

} // namespace

// fuzz_oldtable_runner [iterations] [seed files...]
// fuzz_oldtable_runner --write-seeds DIR
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    std::vector<QByteArray> seeds = makeSeeds();
    if (args.size() == 2 && args[0] == QLatin1String("--write-seeds")) {
        QDir().mkpath(args[1]);
        for (size_t i = 0; i < seeds.size(); ++i) {
            QFile f(QDir(args[1]).filePath(QStringLiteral("seed%1").arg(i)));
            if (!f.open(QIODevice::WriteOnly) || f.write(seeds[i]) != seeds[i].size())
                return 1;
        }
        return 0;
    }
    const long iterations = args.isEmpty() ? 100000 : args[0].toLong();
    for (qsizetype i = 1; i < args.size(); ++i) {
        QFile f(args[i]);
        if (f.open(QIODevice::ReadOnly))
            seeds.push_back(f.readAll());
    }
    // The seeds run unchanged first, so a failure here needs no mutation to show.
    for (const QByteArray& seed : seeds)
        runOne(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size()));

    // The fixed generator seed makes a run with the same arguments and seed files repeat the same
    // inputs, so a crash can be reproduced.
    std::mt19937 rng(20240607);
    QElapsedTimer timer;
    timer.start();
    for (long i = 0; i < iterations; ++i) {
        QByteArray input = seeds[rng() % seeds.size()];
        mutate(input, rng);
        // An exact-size copy, so that reading past the end is caught.
        std::vector<uint8_t> exact(input.begin(), input.end());
        runOne(exact.data(), exact.size());
    }
    std::printf("%ld iterations in %.1f s, no crash\n", iterations, timer.elapsed() / 1000.0);
    return 0;
}

#endif
