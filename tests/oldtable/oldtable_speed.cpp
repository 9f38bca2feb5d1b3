// Reading speed of the legacy table reader over a generated million-word
// table: oldtable_speed [words] [directory]. Prints words a second.
#include "store/oldtable/oldtablereader.h"
#include "tablebuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>

using namespace oldtabletest;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 1000000;
    QTemporaryDir scratch;
    const QString dir = args.size() > 2 ? args[2] : scratch.path();

    // Meanings of dictionary length: most go to shared memo blocks, some
    // stay in the record, a few take memo blocks of their own.
    TableSpec layout;
    layout.versionId = 12;
    layout.blockKb = 4;
    layout.fields = {{"Kelime", kAlpha, 40}, {"Anlam1", kMemo, 30}, {"Anlam2", kMemo, 20}};
    const QByteArray line = "\xE7\xFD\xF0\xFE\xFD \xDD\xFE\xC7 anlam\xFD, \xF6rnek c\xFCmle.\r\n";
    layout.records.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        const int lines = i % 500 == 0 ? 120 : 1 + i % 5;
        layout.records.push_back({"kelime\xFD\xFE" + QByteArray::number(i), line.repeated(lines),
                                  i % 3 ? QByteArray("k\xFDsa") : line.repeated(2)});
    }
    QElapsedTimer timer;
    timer.start();
    const QString path = writeTable(buildTable(layout), dir, QStringLiteral("lekvor_tablo"));
    layout.records.clear();
    std::printf("generated %d words in %.1f s\n", count, timer.elapsed() / 1000.0);

    timer.restart();
    oldtable::OldTableReader reader;
    reader.open(path);
    const qint64 opened = timer.nsecsElapsed();
    oldtable::LegacyWord word;
    qint64 n = 0;
    qint64 chars = 0;
    while (reader.next(word)) {
        ++n;
        chars += word.kelime.size() + word.anlam1.size() + word.anlam2.size();
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("open (header and block chain): %.1f ms\n", opened / 1e6);
    std::printf("read %lld words (%lld characters) in %.3f s: %.0f words/s\n", n, chars, seconds,
                n / seconds);
    return n == count ? 0 : 1;
}
