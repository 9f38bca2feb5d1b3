// The reader against tables laid out by hand from the format description:
// the versions, block sizes and block orders the fixture library cannot
// write, the code page tables, and the header checks.
#include "store/oldtable/codepages.h"
#include "store/oldtable/oldtablereader.h"
#include "tablebuilder.h"
#include "testtext.h"

#include <QtEndian>
#include <QtTest>
#include <functional>

using namespace oldtabletest;
using oldtable::LegacyWord;
using oldtable::OldTableReader;

namespace {

struct Word {
    QString kelime, anlam1, anlam2;
};

// Meanings of every kind of placement: empty, within the record, in a
// shared memo block, and longer than a 4 KB memo block.
QString meaning(int i, int kind) {
    // In a one-byte code page the line takes 38 bytes plus the digits of i. For i below 100, kind
    // 2 reaches at most 22 * 40 = 880 bytes and is shared, while kind 3 starts at 120 * 39 = 4680,
    // past the 2048-byte limit for sharing.
    const QString line = QStringLiteral("Anlam %1: çağrı, ĞÜŞİÖÇ ığdır'da, âîû.\r\n").arg(i);
    switch (kind % 4) {
    case 0:
        return {};
    case 1:
        // These six bytes stay in the record for Anlam1, whose leading part in wordTable is 20
        // bytes, but need a memo for Anlam2, which keeps 5.
        return QStringLiteral("kısa %1").arg(i % 10);
    case 2:
        return line.repeated(3 + i % 20);
    default:
        return line.repeated(120 + i % 7);
    }
}

std::vector<Word> sampleWords(int count) {
    const QStringList heads = {QStringLiteral("İstanbul'a"), QStringLiteral("IĞDIR"),
                               QStringLiteral("ılık"),       QStringLiteral("Şeker'in"),
                               QStringLiteral("ÇÖĞÜŞ"),      QStringLiteral("gökyüzü")};
    std::vector<Word> words;
    // Anlam1 changes its kind from word to word and Anlam2 after four words, so 16 words in a row
    // cover the 16 pairs of placements. Word 0 has an empty Anlam1 and "kısa 7" as Anlam2.
    for (int i = 0; i < count; ++i)
        words.push_back({heads[i % heads.size()] + QString::number(i), meaning(i, i),
                         meaning(i + 7, i / 4 + 1)});
    return words;
}

// A word table with other fields among the three, in mixed case.
TableSpec wordTable(const std::vector<Word>& words, int codePage) {
    // The page encodes the text and is also named in the header. The sample words need a Turkish
    // one such as 857 or 1254; encode throws for 1252, which lacks ğ, ş and ı.
    TableSpec layout;
    layout.codePage = codePage;
    // The sizes add up to 101 bytes, which tests below rely on. The values of a record must follow
    // this order.
    layout.fields = {{"Sira", kLong, 4},    {"KELIME", kAlpha, 40}, {"Tarih", kDate, 4},
                     {"anlam1", kMemo, 30}, {"Puan", kNumber, 8},   {"Anlam2", kFmtMemo, 15}};
    int i = 0;
    for (const Word& w : words) {
        layout.records.push_back({QByteArray(4, char(++i)), encode(w.kelime, codePage), "\x01\x02",
                                  encode(w.anlam1, codePage), QByteArray(8, '\xff'),
                                  encode(w.anlam2, codePage)});
    }
    return layout;
}

// A fault put into a table: into its description or into its bytes.
struct Damage {
    // This one runs before buildTable, so the image is laid out to match the change. The other
    // runs on the finished .DB image and can make the header contradict the rest.
    std::function<void(TableSpec&)> layout;
    std::function<void(QByteArray&)> bytes;
};

QString unixLines(QString s) {
    // The reader is expected to turn CRLF into LF, so expected memo text is changed the same way.
    // A lone CR stays.
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Reads every record; returns the error message, empty when none.
QString readAll(OldTableReader& reader, std::vector<LegacyWord>* words = nullptr) {
    try {
        LegacyWord w;
        while (reader.next(w)) {
            if (words)
                words->push_back(w);
        }
    } catch (const store::Error& e) {
        return e.message();
    }
    return {};
}

QString openError(const TableImage& image, int codePage = 0) {
    // A table that opens is also read to its end, so a fault is reported whichever stage finds it,
    // and an empty result means that the whole table was read.
    OldTableReader reader;
    try {
        reader.openImages(image.db, image.mb.isEmpty() ? nullptr : &image.mb,
                          QStringLiteral("t.DB"), codePage);
    } catch (const store::Error& e) {
        return e.message();
    }
    return readAll(reader);
}

} // namespace

// Qt Test runs the private slots in the order of declaration. A slot ending in _data supplies the
// rows for the test of the same name, which then runs once per row and gets its values through
// QFETCH, so column names and types must match in both.
class TestOldTableFormat : public QObject {
    Q_OBJECT

private slots:
    void codePageTablesMatchTheCLibrary();
    void readsEveryVersionAndBlockSize_data();
    void readsEveryVersionAndBlockSize();
    void codePageOverrideAndDefault();
    void memoTextIsTidied();
    void recognisesTablesByContent_data();
    void recognisesTablesByContent();
    void refusesBadHeaders_data();
    void refusesBadHeaders();
    void refusesBadMemoPointers_data();
    void refusesBadMemoPointers();
};

void TestOldTableFormat::codePageTablesMatchTheCLibrary() {
    QCOMPARE(oldtable::supportedCodePages(), QList<int>({437, 850, 857, 1252, 1254}));
    for (int cp : oldtable::supportedCodePages()) {
        const oldtable::HighHalf* table = oldtable::highHalfOf(cp);
        QVERIFY(table);
        // The table starts at byte 0x80, so 0xDD is entry 0x5D. An entry of 0 marks an undefined
        // byte and must go with a failed iconv conversion; otherwise the byte has to decode to
        // exactly the one character in the table.
        for (int b = 0x80; b <= 0xFF; ++b) {
            const auto expected = decodeByte(uchar(b), cp);
            const char16_t ours = (*table)[b - 0x80];
            if (!expected)
                QVERIFY2(ours == 0,
                         qPrintable(QStringLiteral("cp%1 byte %2").arg(cp).arg(b, 0, 16)));
            else
                QVERIFY2(*expected == QString(QChar(ours)),
                         qPrintable(QStringLiteral("cp%1 byte %2").arg(cp).arg(b, 0, 16)));
        }
    }
    QVERIFY(!oldtable::highHalfOf(866));
}

void TestOldTableFormat::readsEveryVersionAndBlockSize_data() {
    QTest::addColumn<int>("versionId");
    QTest::addColumn<int>("blockKb");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<bool>("emptyFirst");
    QTest::addColumn<int>("formatVersion");

    // The last column is the version the reader must report, in tenths: version byte 4 stands for
    // 3.5 and gives 35.
    QTest::newRow("3.0, 1 KB") << 3 << 1 << false << false << 30;
    QTest::newRow("3.5, 4 KB, chain back to front") << 4 << 4 << true << false << 35;
    QTest::newRow("4.x, 3 KB") << 5 << 3 << false << true << 40;
    QTest::newRow("5.x, 8 KB, chain back to front") << 10 << 8 << true << false << 50;
    QTest::newRow("7.x, 2 KB") << 12 << 2 << false << false << 70;
    QTest::newRow("7.x, 16 KB, empty first block") << 12 << 16 << false << true << 70;
    QTest::newRow("7.x, 32 KB, chain back to front") << 12 << 32 << true << true << 70;
}

void TestOldTableFormat::readsEveryVersionAndBlockSize() {
    QFETCH(int, versionId);
    QFETCH(int, blockKb);
    QFETCH(bool, reverse);
    QFETCH(bool, emptyFirst);
    QFETCH(int, formatVersion);

    const auto words = sampleWords(90);
    TableSpec layout = wordTable(words, 1254);
    layout.versionId = versionId;
    layout.blockKb = blockKb;
    layout.reverseBlocks = reverse;
    layout.emptyBlockFirst = emptyFirst;
    // Records take 101 bytes, so a 1 KB block holds 1018 / 101 = 10. The cap of 20 spreads the 90
    // words over several blocks in the larger sizes; a 32 KB block could hold 324, and a chain of
    // one filled block would not test the order.
    layout.recordsPerBlock = std::min(20, (blockKb * 1024 - 6) / 101);
    const TableImage image = buildTable(layout);

    OldTableReader reader;
    // Tables before 4.x do not record their code page.
    reader.openImages(image.db, &image.mb, QStringLiteral("t.DB"), versionId < 5 ? 1254 : 0);
    QCOMPARE(reader.formatVersion(), formatVersion);
    QCOMPARE(reader.blockSize(), blockKb * 1024);
    // From version 5 on no override was passed, so there the value has to come from the header.
    QCOMPARE(reader.codePage(), 1254);
    QCOMPARE(reader.recordCount(), qint64(words.size()));

    std::vector<LegacyWord> read;
    QCOMPARE(readAll(reader, &read), QString());
    QCOMPARE(read.size(), words.size());
    for (size_t i = 0; i < words.size(); ++i) {
        QCOMPARE(read[i].kelime, words[i].kelime);
        QCOMPARE(read[i].anlam1, unixLines(words[i].anlam1));
        QCOMPARE(read[i].anlam2, unixLines(words[i].anlam2));
    }
}

void TestOldTableFormat::codePageOverrideAndDefault() {
    const auto words = sampleWords(12);
    TableSpec layout = wordTable(words, 857);
    // Set after wordTable has encoded the text in 857, so that header and text disagree.
    layout.codePage = 1252; // the header is wrong about the text
    TableImage image = buildTable(layout);

    OldTableReader reader;
    reader.openImages(image.db, &image.mb, QStringLiteral("t.DB"), 857);
    QCOMPARE(reader.codePage(), 857);
    LegacyWord w;
    QVERIFY(reader.next(w));
    QCOMPARE(w.kelime, words[0].kelime);

    // Read as the header says, the DOS Turkish dotless i (0x8D) is a byte
    // that the Windows code page leaves undefined.
    reader.openImages(image.db, &image.mb, QStringLiteral("t.DB"));
    QCOMPARE(reader.codePage(), 1252);
    // Word 0 has no Anlam1, and the byte for İ in its Kelime (0x98) is defined in 1252, so the
    // first failure is the ı of "kısa 7" in Anlam2.
    QCOMPARE(readAll(reader), QStringLiteral("t.DB: record 1: field Anlam2 holds the byte 0x8d, "
                                             "which code page 1252 does not define"));

    layout.versionId = 4; // no code page in the header: the DOS default
    image = buildTable(layout);
    reader.openImages(image.db, &image.mb, QStringLiteral("t.DB"));
    QCOMPARE(reader.codePage(), 437);

    QVERIFY(openError(image, 866).contains(QStringLiteral("code page 866 is not supported")));
}

void TestOldTableFormat::memoTextIsTidied() {
    TableSpec layout;
    layout.fields = {{"Kelime", kAlpha, 12}, {"Anlam1", kMemo, 40}, {"Anlam2", kMemo, 11}};
    // Three placements are covered: 14 bytes fit Anlam1's 30-byte leading part, 7 bytes exceed
    // Anlam2's single byte and go to a shared block, and 3003 bytes take a block of their own. The
    // NULs at the end of the two memo texts must not reach the result.
    layout.records = {
        {"tam on iki k", encode(QStringLiteral("bir\r\niki\rüç\n\r\n"), 1252),
         QByteArray("a\r\nb\0\0\0", 7)},
        {"ev", QByteArray("uzun\r\n").repeated(500) + QByteArray(3, '\0'), ""},
    };
    const TableImage image = buildTable(layout);
    OldTableReader reader;
    reader.openImages(image.db, &image.mb, QStringLiteral("t.DB"), 1252);
    std::vector<LegacyWord> read;
    QCOMPARE(readAll(reader, &read), QString());
    QCOMPARE(read.size(), size_t(2));
    QCOMPARE(read[0].kelime, QStringLiteral("tam on iki k"));     // fills the field: no NUL
    QCOMPARE(read[0].anlam1, QStringLiteral("bir\niki\rüç\n\n")); // a lone CR stays
    QCOMPARE(read[0].anlam2, QStringLiteral("a\nb"));
    QCOMPARE(read[1].kelime, QStringLiteral("ev"));
    QCOMPARE(read[1].anlam1, QStringLiteral("uzun\n").repeated(500));
    QCOMPARE(read[1].anlam2, QString());
}

void TestOldTableFormat::recognisesTablesByContent_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("table");

    const auto words = sampleWords(3);
    TableSpec layout = wordTable(words, 1254);
    const QByteArray v7 = buildTable(layout).db;
    layout.versionId = 3;
    const QByteArray v3 = buildTable(layout).db;
    // The copy differs from the accepted 7.x table in the byte at 4 alone, so the refusal rests on
    // that byte.
    QByteArray index = v7;
    index[4] = 1;
    QByteArray sqlite("SQLite format 3\0", 16);
    // With 2048 bytes here and 2100 in the text row, length is no reason to refuse either.
    sqlite.append(QByteArray(2032, '\0'));

    QTest::newRow("7.x table") << v7.left(2048) << true;
    QTest::newRow("3.0 table") << v3.left(2048) << true;
    // In a 7.x header the field list starts at 0x78, so recognition must work without it.
    QTest::newRow("only the fixed part") << v7.left(0x78) << true;
    QTest::newRow("too short") << v7.left(0x40) << false;
    QTest::newRow("primary index file") << index.left(2048) << false;
    QTest::newRow("SQLite database") << sqlite << false;
    QTest::newRow("text") << QByteArray("Kelime;Anlam1;Anlam2\n").repeated(100) << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestOldTableFormat::recognisesTablesByContent() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, table);
    QCOMPARE(oldtable::looksLikeOldTable(bytes), table);
}

void TestOldTableFormat::refusesBadHeaders_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("expected");

    // Each helper sets one half of Damage. The other stays an empty function, which the test
    // skips.
    auto layout = [](std::function<void(TableSpec&)> f) { return Damage{f, {}}; };
    auto bytes = [](std::function<void(QByteArray&)> f) { return Damage{{}, f}; };

    QTest::newRow("encrypted 7.x")
        << layout([](TableSpec& s) { s.encrypted = true; }) << "protected by a password";
    // Versions before 5 keep the encryption value at 0x25 instead of 0x5C, so this row checks the
    // other place.
    QTest::newRow("encrypted 3.0") << layout([](TableSpec& s) {
        s.encrypted = true;
        s.versionId = 3;
    }) << "protected by a password";
    QTest::newRow("field missing") << layout([](TableSpec& s) { s.fields[5].name = "Anlam3"; })
                                   << "the table has no field Anlam2";
    // The table spells this field anlam1, while the message is expected to use the reader's own
    // spelling.
    QTest::newRow("field not text")
        << layout([](TableSpec& s) { s.fields[3].type = kLong; }) << "field Anlam1 is not text";
    QTest::newRow("unknown version")
        << bytes([](QByteArray& b) { b[0x39] = 13; }) << "unknown table format version";
    QTest::newRow("block size not allowed")
        << bytes([](QByteArray& b) { b[0x05] = 5; }) << "5 KB is not one the format allows";
    QTest::newRow("record size lies")
        << bytes([](QByteArray& b) { qToLittleEndian<quint16>(102, b.data()); })
        << "record size 102 does not match its fields";
    QTest::newRow("field count lies")
        << bytes([](QByteArray& b) { qToLittleEndian<qint16>(2000, b.data() + 0x21); })
        << "claims 2000 fields";
    // The image has 4096 bytes, a 2048-byte header and one block with the five records, so a
    // header of 0xF000 (61440) bytes would run past its end.
    QTest::newRow("header size lies")
        << bytes([](QByteArray& b) { qToLittleEndian<quint16>(0xF000, b.data() + 2); })
        << "ends inside its header";
    QTest::newRow("names cut off") << bytes([](QByteArray& b) {
        // Fills the header with x from the first field name to its end, so that no NUL closes a
        // name. The length does not change, which keeps the data block at 0x800.
        const qsizetype names = b.indexOf("Sira");
        b.replace(names, 0x800 - names, QByteArray(0x800 - names, 'x'));
    }) << "field names run past the end of the header";
    QTest::newRow("first block outside")
        << bytes([](QByteArray& b) { qToLittleEndian<quint16>(99, b.data() + 0x0E); })
        << "data block 99 points outside the file";
}

void TestOldTableFormat::refusesBadHeaders() {
    QFETCH(Damage, damage);
    QFETCH(QString, expected);

    TableSpec layout = wordTable(sampleWords(5), 1254);
    if (damage.layout)
        damage.layout(layout);
    TableImage image = buildTable(layout);
    if (damage.bytes)
        damage.bytes(image.db);
    const QString error = openError(image);
    QVERIFY2(error.startsWith(QStringLiteral("t.DB: ")), qPrintable(error));
    QVERIFY2(error.contains(expected), qPrintable(error));
}

void TestOldTableFormat::refusesBadMemoPointers_data() {
    QTest::addColumn<quint32>("address");
    QTest::addColumn<qint32>("length");
    QTest::addColumn<QString>("expected");

    // The memo file as built below: the header block, record 1's 6000-byte
    // text in a block of its own at 0x1000 (two 4 KB units), and record 2's
    // 70-byte text in slot 0 of the shared block at 0x3000.
    QTest::newRow("header block") << quint32(0x00000001) << 70 << "block of type 0";
    QTest::newRow("beyond the file") << quint32(0x7FFFFF00) << 70 << "points outside the file";
    // A shared block has 64 slots, so 70 lies past them. Slot 9 in the next row is within the
    // table but unused, as the block holds one text.
    QTest::newRow("slot past the table") << quint32(0x3000 | 70) << 70 << "slot 70";
    QTest::newRow("empty slot") << quint32(0x3000 | 9) << 70 << "empty slot";
    // The slot records 5 units for 70 bytes, while 200 bytes would take 13.
    QTest::newRow("length differs from slot") << quint32(0x3000) << 200 << "holds 5 16-byte units";
    QTest::newRow("length differs from block") << quint32(0x10FF) << 70 << "its block holds 6000";
    QTest::newRow("negative length") << quint32(0x3000) << -5 << "negative memo length";
    // Address 0 goes with text kept in the record, but 70 bytes exceed the 10-byte leading part,
    // so the two contradict each other.
    QTest::newRow("too long for the record, no address") << quint32(0) << 70 << "no address";
}

void TestOldTableFormat::refusesBadMemoPointers() {
    QFETCH(quint32, address);
    QFETCH(qint32, length);
    QFETCH(QString, expected);

    TableSpec layout;
    layout.fields = {{"Kelime", kAlpha, 10}, {"Anlam1", kMemo, 20}, {"Anlam2", kMemo, 20}};
    layout.records = {{"bir", QByteArray(6000, 'a'), "x"}, {"iki", QByteArray(70, 'b'), "y"}};
    TableImage image = buildTable(layout);
    // One header block, two units for the 6000 bytes and one shared block. The addresses in the
    // rows depend on this layout. The check after it shows that the unchanged table reads without
    // error, so a later error comes from the patch.
    QCOMPARE(image.mb.size(), 4 * 4096);
    QCOMPARE(openError(image), QString());

    // Record 2 starts after the block header and record 1; its Anlam1
    // address follows the field's 10-byte leading part.
    const qsizetype at = 0x800 + 6 + 50 + 10 + 10;
    qToLittleEndian(address, image.db.data() + at);
    qToLittleEndian(length, image.db.data() + at + 4);
    const QString error = openError(image);
    QVERIFY2(error.contains(QStringLiteral("record 2")), qPrintable(error));
    QVERIFY2(error.contains(expected), qPrintable(error));
}

// The moc output is included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestOldTableFormat)
#include "tst_oldtable_format.moc"
