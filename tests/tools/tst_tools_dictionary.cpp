// StarDict and dictd dictionaries in and out of a word table, on files put
// together here byte by byte: the readers, the writers, the rule that
// places an article in the two meanings, the index orders, and damaged
// input, which must be refused with the file and entry named and nothing
// imported.
#include "dictionary_fixture.h"
#include "tools/formats/dictzip.h"
#include "tools/formats/formaterror.h"
#include "tools/formats/markup.h"
#include "tools/formats/stardict.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

using namespace fixture;

namespace {

// One part of a StarDict article of a type written by a lower-case letter:
// its text ended by NUL.
QByteArray part(char type, const QByteArray& text) {
    return type + text + '\0';
}

} // namespace

class TestDictionary : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString path(const QString& name) const { return dir_.filePath(name); }

    // Imports source into a new table and checks what came in, as TSV.
    void importsAs(const QString& source, const QByteArray& tsv, const QString& summary = {}) {
        const QString table = path(QStringLiteral("in-%1.db").arg(++tables_));
        const Run run = dataCommand({"import", table, source});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        if (!summary.isEmpty())
            QVERIFY2(run.out.contains(summary), qPrintable(run.out));
        QCOMPARE(tsvOf(table), "Kelime\tAnlam1\tAnlam2\n" + tsv);
    }
    // Imports source and expects a refusal naming what.
    void refused(const QString& source, const QString& what) {
        const QString table = path(QStringLiteral("bad-%1.db").arg(++tables_));
        const Run run = dataCommand({"import", table, source});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(what), qPrintable(run.err));
        QVERIFY2(run.err.contains(QStringLiteral("nothing imported")), qPrintable(run.err));
        QVERIFY(!QFile::exists(table));
    }
    int tables_ = 0;

private slots:
    void dictzipReadsAnyRange_data();
    void dictzipReadsAnyRange();
    void damagedCompressedFiles_data();
    void damagedCompressedFiles();
    void starDictEntries();
    void starDictVersion3AndCompressedIndex();
    void badStarDict_data();
    void badStarDict();
    void dictdArticles();
    void badDictd_data();
    void badDictd();
    void meaningsSurviveBothFormats();
    void indexOrders();
    void spellingsAreNotWords();
    void exportRefusals();
    void exportsKeepEachOthersArticles_data();
    void exportsKeepEachOthersArticles();
    void markupMadePlain_data();
    void markupMadePlain();
};

void TestDictionary::dictzipReadsAnyRange_data() {
    QTest::addColumn<int>("size");
    for (const int size : {0, 1, 58315, 58316, 200003})
        QTest::addRow("%d bytes", size) << size;
}

void TestDictionary::dictzipReadsAnyRange() {
    QFETCH(int, size);
    QByteArray text;
    for (int i = 0; text.size() < size; ++i)
        text += QByteArray::number(i * 7919 % 100003) + (i % 5 ? " şeker " : "\n");
    text.truncate(size);
    const QString file = path(QStringLiteral("r%1.dict.dz").arg(size));
    writeFile(file, formats::dictzip(text, file));
    formats::ArticleFile dz(file);
    QCOMPARE(dz.isDictzip(), true);
    QCOMPARE(dz.size(), qint64(size));
    QCOMPARE(dz.read(0, size), text);
    // Across chunk bounds, backwards, so that the cache is no help.
    for (qint64 at = size - 1; at > 0; at -= 29157) {
        const qint64 length = qMin<qint64>(70000, size - at);
        QCOMPARE(dz.read(at, length), text.mid(at, length));
    }
    QVERIFY_THROWS_EXCEPTION(formats::Error, dz.read(size, 1));
    // Plain gzip, as gzip(1) leaves it, reads the same.
    const QString plain = path(QStringLiteral("p%1.dict.dz").arg(size));
    writeFile(plain, gzipped(text));
    formats::ArticleFile gz(plain);
    QCOMPARE(gz.isDictzip(), false);
    QCOMPARE(gz.read(0, size), text);
}

void TestDictionary::damagedCompressedFiles_data() {
    QTest::addColumn<QString>("damage");
    for (const char* d : {"chunk table past the end", "flipped byte", "cut in half", "wrong size",
                          "gzip cut off", "gzip flipped byte"})
        QTest::newRow(d) << QString::fromLatin1(d);
}

void TestDictionary::damagedCompressedFiles() {
    QFETCH(QString, damage);
    QByteArray text;
    for (int i = 0; i < 30000; ++i)
        text += QByteArray::number(i * 31 % 977) + ' ';
    const QString file = path(QStringLiteral("damaged.dict.dz"));
    QByteArray bytes = formats::dictzip(text, file);
    const int chunkTable = 10 + 2 + 4 + 6; // header, XLEN, subfield head, RA fields
    if (damage == "chunk table past the end") {
        bytes[chunkTable] = char(0xff);
        bytes[chunkTable + 1] = char(0xff);
    } else if (damage == "flipped byte") {
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    } else if (damage == "cut in half") {
        bytes.truncate(bytes.size() / 2);
    } else if (damage == "wrong size") {
        bytes[bytes.size() - 2] = char(bytes[bytes.size() - 2] ^ 1);
    } else if (damage == "gzip cut off") {
        bytes = gzipped(text);
        bytes.chop(20);
    } else {
        bytes = gzipped(text);
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    }
    writeFile(file, bytes);
    try {
        formats::ArticleFile dz(file);
        const QByteArray back = dz.read(0, dz.size());
        QFAIL(qPrintable(QStringLiteral("read %1 bytes of a damaged file").arg(back.size())));
    } catch (const formats::Error& e) {
        QVERIFY2(e.message().startsWith(file), qPrintable(e.message()));
    }
}

void TestDictionary::starDictEntries() {
    const QString base = path(QStringLiteral("entries"));
    writeStarDict(base,
                  {
                      {"Çorba", part('m', "sıvı yemek\nikinci satır") + part('m', "başka")},
                      {"ılık", part('h', "ne <b>sıcak</b>&nbsp;ne<br>soğuk &amp; &#x131;")},
                      {"resim", "P" + be32(3) + "PNG"},
                      {"şeker", "P" + be32(1) + "x" + part('x', "<k>şeker</k> tatlı\nşey")},
                      {"xx", part('g', "<span foreground=\"red\">kırmızı</span>")},
                  },
                  "synwordcount=1\n");
    writeFile(base + ".syn", QByteArray("Şekerleme") + '\0' + be32(3));
    importsAs(base + ".ifo",
              "Çorba\tsıvı yemek\\nikinci satır\tbaşka\n"
              "ılık\tne sıcak ne\\nsoğuk & ı\t\n"
              "şeker\tşeker tatlı\\nşey\t\n"
              "Şekerleme\tşeker tatlı\\nşey\t\n"
              "xx\tkırmızı\t\n",
              QStringLiteral("skipped: 1 entry with no text"));
    const Run run = dataCommand({"import", path("entries-again.db"), base + ".ifo"});
    QVERIFY(run.out.contains(QStringLiteral("1 word of them from the synonyms")));
    QVERIFY(run.out.contains(QStringLiteral("left out: 1 part")));

    // The types given once for all entries; the last part has no NUL.
    const QString same = path(QStringLiteral("same"));
    writeStarDict(
        same, {{"ev", QByteArray("/ev/") + '\0' + "house"}, {"göz", QByteArray(1, '\0') + "eye"}},
        "sametypesequence=tm\n");
    importsAs(same + ".ifo", "ev\t/ev/\thouse\ngöz\t\teye\n");
}

void TestDictionary::starDictVersion3AndCompressedIndex() {
    const QString base = path(QStringLiteral("v3"));
    writeStarDict(base, {{"Irmak", "mnehir"}, {"İstanbul", "mşehir"}}, "sametypesequence=m\n",
                  true);
    const QByteArray idx = fileBytes(base + ".idx");
    QVERIFY(QFile::remove(base + ".idx"));
    writeFile(base + ".idx.gz", gzipped(idx));
    const QByteArray dict = fileBytes(base + ".dict");
    QVERIFY(QFile::remove(base + ".dict"));
    writeFile(base + ".dict.dz", formats::dictzip(dict, QString()));
    importsAs(base + ".ifo", "Irmak\tmnehir\t\nİstanbul\tmşehir\t\n");
}

void TestDictionary::badStarDict_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named");
    QTest::newRow("index cut off") << "cut"
                                   << "bad.idx: entry 2 is cut off";
    QTest::newRow("offset past the end") << "offset"
                                         << "bad.idx: entry 2 (\"ılık\"): its article";
    QTest::newRow("wordcount") << "wordcount"
                               << "bad.ifo: wordcount says 3";
    QTest::newRow("idxfilesize") << "idxfilesize"
                                 << "bytes, but idxfilesize in bad.ifo says";
    QTest::newRow("no articles") << "nodict"
                                 << "the articles are missing";
    QTest::newRow("no index") << "noidx"
                              << "the index is missing";
    QTest::newRow("not UTF-8") << "latin"
                               << "bad.idx: entry 2 (\"ılık\"): the text is not UTF-8";
    QTest::newRow("damaged dictzip") << "dz"
                                     << "bad.dict.dz: damaged compressed file";
    QTest::newRow("part cut off") << "part"
                                  << "entry 2 (\"ılık\"): its article is cut off";
}

void TestDictionary::badStarDict() {
    QFETCH(QString, fault);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("bad"));
    writeStarDict(base, {{"Çorba", part('m', "sıcak")},
                         {"ılık", part('m', fault == "latin" ? "\xfdl\xfdk" : "ılık")}});
    QByteArray idx = fileBytes(base + ".idx");
    QByteArray ifo = fileBytes(base + ".ifo");
    if (fault == "cut") {
        idx.chop(3);
        ifo.replace("idxfilesize=" + QByteArray::number(idx.size() + 3),
                    "idxfilesize=" + QByteArray::number(idx.size()));
    } else if (fault == "offset") {
        idx.replace(idx.size() - 8, 4, be32(1000));
    } else if (fault == "wordcount") {
        ifo.replace("wordcount=2", "wordcount=3");
    } else if (fault == "idxfilesize") {
        ifo.replace("idxfilesize=" + QByteArray::number(idx.size()),
                    "idxfilesize=" + QByteArray::number(idx.size() + 4));
    } else if (fault == "nodict") {
        QFile::remove(base + ".dict");
    } else if (fault == "noidx") {
        QFile::remove(base + ".idx");
    } else if (fault == "dz") {
        QByteArray dz = formats::dictzip(fileBytes(base + ".dict"), QString());
        dz[dz.size() - 12] = char(dz[dz.size() - 12] ^ 0x5a);
        writeFile(base + ".dict.dz", dz);
        QFile::remove(base + ".dict");
    } else if (fault == "part") {
        // A part without its NUL: the article ends inside it.
        const QByteArray first = part('m', "sıcak");
        writeFile(base + ".dict", first + "mx");
        idx = QByteArray("Çorba") + '\0' + be32(0) + be32(quint32(first.size())) +
              QByteArray("ılık") + '\0' + be32(quint32(first.size())) + be32(2);
    }
    writeFile(base + ".idx", idx);
    if (fault == "noidx")
        QFile::remove(base + ".idx");
    writeFile(base + ".ifo", ifo);
    refused(base + ".ifo", named);
}

void TestDictionary::dictdArticles() {
    const QString base = path(QStringLiteral("fd"));
    writeDictd(base, {
                         {"00databaseshort", "Deneme\n"},
                         {"00databaseutf8", "\n"},
                         {"afrika", "Afrika /afrikˈa/\nAfrica\n"},
                         {"amerikan timsahı", "Amerikan timsahı /ameɾikˈan/\nalligator\n"},
                         {"istanbul", "İstanbul\n1. şehir\n   büyük\n2. boğaz\n", "İstanbul"},
                         {"ılık", "ılık\nne sıcak ne soğuk\n\n"},
                         {"kendi", "başka bir satır\n"},
                     });
    importsAs(base + ".index",
              "Afrika\t/afrikˈa/\\nAfrica\t\n"
              "Amerikan timsahı\t/ameɾikˈan/\\nalligator\t\n"
              "ılık\tne sıcak ne soğuk\t\n"
              "İstanbul\tşehir\\nbüyük\tboğaz\n"
              "kendi\tbaşka bir satır\t\n",
              QStringLiteral("not words: 2 entries"));
}

void TestDictionary::badDictd_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("named");
    QTest::newRow("index cut off") << "cut"
                                   << "bad.index: line 2 is cut off";
    QTest::newRow("offset past the end") << "offset"
                                         << "bad.index: line 2 (\"ılık\"): its article";
    QTest::newRow("not base64") << "base64"
                                << "bad.index: line 2 (\"ılık\"): the offset or size";
    QTest::newRow("no articles") << "nodict"
                                 << "the articles are missing";
    QTest::newRow("not UTF-8") << "latin"
                               << "the article of \"ılık\" (line 2 of bad.index)";
    QTest::newRow("damaged dictzip") << "dz"
                                     << "bad.dict.dz: damaged compressed file";
}

void TestDictionary::badDictd() {
    QFETCH(QString, fault);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString base = dir.filePath(QStringLiteral("bad"));
    writeDictd(base, {{"çorba", "çorba\nsıvı\n"},
                      {"ılık", fault == "latin" ? "\xfdl\xfdk\nne s\xfd"
                                                  "cak\n"
                                                : "ılık\nsıcak\n"}});
    QByteArray index = fileBytes(base + ".index");
    if (fault == "cut")
        index.chop(1);
    else if (fault == "offset")
        index.replace("ılık\t", "ılık\tB");
    else if (fault == "base64")
        index.replace("ılık\t", "ılık\t!");
    else if (fault == "nodict")
        QFile::remove(base + ".dict");
    else if (fault == "dz") {
        QByteArray dz = formats::dictzip(fileBytes(base + ".dict"), QString());
        dz[dz.size() - 12] = char(dz[dz.size() - 12] ^ 0x5a);
        writeFile(base + ".dict.dz", dz);
        QFile::remove(base + ".dict");
    }
    writeFile(base + ".index", index);
    refused(base + ".index", named);
}

void TestDictionary::meaningsSurviveBothFormats() {
    // Meanings that a careless rule would mix up: numbered text, line breaks
    // at the ends, blanks, CR, an empty first meaning, backslashes.
    const QList<std::pair<QByteArray, QByteArray>> pairs = {
        {"sıvı yemek", ""},
        {"sıvı yemek", "başka anlam"},
        {"1. a\n2. b", ""},
        {"1. a\n   b", ""},
        {"1. a", "2. b"},
        {"satır\n", ""},
        {"", "yalnız ikinci"},
        {"", ""},
        {"\nbaşta boş", "sonda boş\n\n"},
        {"  girintili\n   üç boşluk", "\r\nCR ile\r"},
        {"ters \\ eğik", "1. \n2. "},
    };
    QByteArray tsv = "Kelime\tAnlam1\tAnlam2\n";
    auto escape = [](QByteArray s) {
        return s.replace("\\", "\\\\")
            .replace("\n", "\\n")
            .replace("\r", "\\r")
            .replace("\t", "\\t");
    };
    int n = 0;
    for (const auto& [a1, a2] : pairs) {
        QCOMPARE(formats::joinMeanings(a1, a2).isEmpty(), a1.isEmpty() && a2.isEmpty());
        QByteArray b1, b2;
        formats::splitMeanings(formats::joinMeanings(a1, a2), b1, b2);
        QCOMPARE(b1, a1);
        QCOMPARE(b2, a2);
        tsv += "söz" + QByteArray::number(++n) + '\t' + escape(a1) + '\t' + escape(a2) + '\n';
    }
    writeFile(path("pairs.tsv"), tsv);
    const QString table = path("pairs.db");
    const Run imported = dataCommand({"import", table, path("pairs.tsv")});
    QVERIFY2(imported.code == 0, qPrintable(imported.err));
    const QByteArray before = tsvOf(table);
    for (const QString& out : {path("pairs.ifo"), path("pairsd.index")}) {
        const Run run = dataCommand({"export", table, out});
        QVERIFY2(run.code == 0, qPrintable(run.err));
        const QString back = out + ".db";
        const Run in = dataCommand({"import", back, out});
        QVERIFY2(in.code == 0, qPrintable(in.err));
        QCOMPARE(tsvOf(back), before);
    }
}

void TestDictionary::indexOrders() {
    writeFile(path("order.tsv"), "şeker\ta\nIrmak\tb\nılık\tc\nİstanbul\td\nÇorba\te\n"
                                 "irmak\tf\nabla\tg\nZeytin\th\n");
    const QString table = path("order.db");
    QCOMPARE(dataCommand({"import", table, path("order.tsv")}).code, 0);
    QCOMPARE(dataCommand({"export", table, path("order.ifo")}).code, 0);
    QCOMPARE(dataCommand({"export", table, path("orderd.index"), "--name", "Sıra"}).code, 0);

    // StarDict: ASCII letters without case, then the bytes; Turkish letters
    // are not ASCII and come after Z.
    QList<QByteArray> words;
    const QByteArray idx = fileBytes(path("order.idx"));
    for (qsizetype pos = 0; pos < idx.size();) {
        const qsizetype nul = idx.indexOf('\0', pos);
        words << idx.mid(pos, nul - pos);
        pos = nul + 9;
    }
    QCOMPARE(words, (QList<QByteArray>{"abla", "Irmak", "irmak", "Zeytin", "Çorba", "İstanbul",
                                       "ılık", "şeker"}));
    for (qsizetype i = 1; i < words.size(); ++i)
        QVERIFY(formats::starDictCompare(words[i - 1], words[i]) < 0);
    // Synonyms, in the same order, for the spellings by the Turkish rule of
    // case that a reader folding I to i (and İ to i and a dot) would miss.
    QStringList synonyms;
    const QByteArray syn = fileBytes(path("order.syn"));
    for (qsizetype pos = 0; pos < syn.size();) {
        const qsizetype nul = syn.indexOf('\0', pos);
        synonyms << QString::fromUtf8(syn.mid(pos, nul - pos) + "=" +
                                      words[qFromBigEndian<quint32>(syn.constData() + nul + 1)]);
        pos = nul + 5;
    }
    QCOMPARE(synonyms, (QStringList{"ILIK=ılık", "Ilık=ılık", "istanbul=İstanbul", "ZEYTİN=Zeytin",
                                    "İrmak=irmak", "ırmak=Irmak"}));
    QVERIFY(fileBytes(path("order.ifo")).contains("\nsynwordcount=6\n"));

    // dictd: keys lower-cased as dictd lower-cases a query (İ to i, I to i,
    // ı stays), sorted byte by byte, the headword as written beside; and
    // keys for the spellings it folds otherwise (ılık as ILIK and Ilık).
    QList<QByteArray> lines = fileBytes(path("orderd.index")).split('\n');
    lines.removeLast();
    QStringList keys;
    for (const QByteArray& line : lines) {
        const QList<QByteArray> f = line.split('\t');
        keys << QString::fromUtf8(f[0] + (f.size() > 3 ? "=" + f[3] : QByteArray()));
    }
    QCOMPARE(keys, (QStringList{"00-database-allchars", "00-database-info", "00-database-short",
                                "00-database-utf8", "abla", "ilik=ılık", "ilık=ılık", "irmak=Irmak",
                                "irmak", "istanbul=İstanbul", "zeytin=Zeytin", "çorba=Çorba",
                                "ılık", "ırmak=Irmak", "şeker"}));
}

void TestDictionary::spellingsAreNotWords() {
    // Words that are each other's spellings stay apart, and the keys and
    // synonyms the export adds for the spellings do not come back as words.
    writeFile(path("spell.tsv"), "Işık\tad\t\nışık\tnur\tlight\nIŞIK\tkısaltma\t\n"
                                 "Irmak\tnehir\t\nİstanbul\tşehir\t\nIğdır\til\t\n");
    const QString table = path("spell.db");
    QCOMPARE(dataCommand({"import", table, path("spell.tsv")}).code, 0);
    const QByteArray before = tsvOf(table);
    for (const QString& out : {path("spell.ifo"), path("spelld.index")}) {
        QCOMPARE(dataCommand({"export", table, out}).code, 0);
        const QString back = out + ".db";
        const Run in = dataCommand({"import", back, out});
        QVERIFY2(in.code == 0 && in.out.contains("6 words added"), qPrintable(in.out + in.err));
        if (out.endsWith(".ifo"))
            QVERIFY2(in.out.contains("not words: 10 synonyms that only spell their entry's "
                                     "headword in other capitals"),
                     qPrintable(in.out));
        QCOMPARE(tsvOf(back), before);
    }
    // The dictd reader gives each word once, in the order of its own key.
    formats::DictdReader reader(path("spelld.index"));
    QList<QByteArray> order;
    formats::Word word;
    while (reader.next(word))
        order << word.kelime;
    QCOMPARE(order, (QList<QByteArray>{"Irmak", "İstanbul", "Iğdır", "IŞIK", "Işık", "ışık"}));
}

void TestDictionary::exportRefusals() {
    writeFile(path("r.tsv"), "ev\tyuva\n");
    const QString table = path("r.db");
    QCOMPARE(dataCommand({"import", table, path("r.tsv")}).code, 0);
    // A companion in the way is enough to refuse, and nothing is touched.
    writeFile(path("r.dict.dz"), "keep");
    const Run refused = dataCommand({"export", table, path("r.ifo")});
    QCOMPARE(refused.code, 1);
    QVERIFY2(refused.err.contains("r.dict.dz: the file exists; give --force"),
             qPrintable(refused.err));
    QVERIFY(!QFile::exists(path("r.ifo")));
    QCOMPARE(fileBytes(path("r.dict.dz")), QByteArray("keep"));
    const Run forced = dataCommand({"export", "--force", "--name", "Ev", "--author", "Ali",
                                    "--description", "bir\nsözlük", table, path("r.ifo")});
    QVERIFY2(forced.code == 0, qPrintable(forced.err));
    const QByteArray ifo = fileBytes(path("r.ifo"));
    QVERIFY(ifo.contains("bookname=Ev\n") && ifo.contains("author=Ali\n") &&
            ifo.contains("description=bir<br>sözlük\n"));
    // Options for dictionaries only.
    QCOMPARE(dataCommand({"export", "--name", "Ev", table, path("r.tsv2")}).code, 2);

    // A NUL the formats cannot carry: named, and nothing written.
    fixture::execSql(table, "INSERT INTO lekvor_tablo VALUES ('boş', 'a' || char(0) || 'b', '')");
    for (const QString& out : {path("nul.ifo"), path("nuld.index")}) {
        const Run run = dataCommand({"export", table, out});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains("word \"boş\"") && run.err.contains("NUL"), qPrintable(run.err));
        QVERIFY(!QFile::exists(out));
    }
}

void TestDictionary::exportsKeepEachOthersArticles_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("firstKind");
    QTest::newRow("StarDict, then dictd") << "s.ifo"
                                          << "s.index"
                                          << "StarDict dictionary";
    QTest::newRow("dictd, then StarDict") << "s.index"
                                          << "s.ifo"
                                          << "dictd database";
}

void TestDictionary::exportsKeepEachOthersArticles() {
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, firstKind);
    // Both formats keep their articles in s.dict.dz.
    QTemporaryDir dir;
    writeFile(dir.filePath("w.tsv"), "Işık\tnur\tlight\nev\tyuva\t\n");
    const QString table = dir.filePath("w.db");
    QCOMPARE(dataCommand({"import", table, dir.filePath("w.tsv")}).code, 0);
    const Run made = dataCommand({"export", table, dir.filePath(first)});
    QVERIFY2(made.code == 0, qPrintable(made.err));
    const QByteArray articles = fileBytes(dir.filePath("s.dict.dz"));
    for (const QStringList& force : {QStringList{}, QStringList{"--force"}}) {
        const Run run =
            dataCommand(QStringList{"export"} + force + QStringList{table, dir.filePath(second)});
        QCOMPARE(run.code, 1);
        QVERIFY2(run.err.contains(dir.filePath("s.dict.dz") + ": holds the articles of the " +
                                  firstKind + " " + dir.filePath(first)) &&
                     run.err.contains("even with --force") &&
                     run.err.contains("another name or folder"),
                 qPrintable(run.err));
        QVERIFY(!QFile::exists(dir.filePath(second)));
        QCOMPARE(fileBytes(dir.filePath("s.dict.dz")), articles);
    }
    // The first dictionary reads as it was written.
    const QString back = dir.filePath("back.db");
    QCOMPARE(dataCommand({"import", back, dir.filePath(first)}).code, 0);
    QCOMPARE(tsvOf(back), tsvOf(table));
    // Another name in the same folder is no clash.
    QCOMPARE(dataCommand({"export", table, dir.filePath("t." + QFileInfo(second).suffix())}).code,
             0);
}

void TestDictionary::markupMadePlain_data() {
    QTest::addColumn<int>("markup");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("plain");
    const int html = int(formats::Markup::Html), xdxf = int(formats::Markup::Xdxf),
              pango = int(formats::Markup::Pango);
    QTest::newRow("html blocks") << html
                                 << "<p>bir</p><p>iki  \n üç</p><ul><li>a</li><li>b</li></ul>"
                                 << "bir\niki üç\na\nb";
    QTest::newRow("html entities")
        << html << "&lt;x&gt; &amp; &quot;&#305;&#x130;&ccedil; &bogus; a&b"
        << "<x> & \"ıİç &bogus; a&b";
    QTest::newRow("html script") << html << "a<script>if (1<2) x();</script>b<br/>c<!-- <p> -->d"
                                 << "ab\ncd";
    QTest::newRow("xdxf") << xdxf << "<k>ev</k>\n<tr>ev</tr> yuva<br/>konut &amp; bina\n"
                          << "ev\nev yuva\nkonut & bina";
    QTest::newRow("pango") << pango << "<b>kalın</b>\n<span size=\"large\">büyük</span> &lt;"
                           << "kalın\nbüyük <";
    QTest::newRow("lone angle") << pango << "a < b"
                                << "a < b";
}

void TestDictionary::markupMadePlain() {
    QFETCH(int, markup);
    QFETCH(QString, text);
    QFETCH(QString, plain);
    QCOMPARE(formats::markupToText(text, formats::Markup(markup)), plain);
}

QTEST_GUILESS_MAIN(TestDictionary)
#include "tst_tools_dictionary.moc"
