// The reader against tables written by an independent library, and against
// damaged copies of them.
#include "store/oldtable/oldtablereader.h"
#include "support/pxfixture.h"
#include "testtext.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <functional>

using namespace oldtabletest;
using oldtable::LegacyWord;
using oldtable::OldTableReader;

namespace {

constexpr char kAlphaType = 0x01;
constexpr char kLongType = 0x04;
constexpr char kMemoType = 0x0C;
constexpr char kFmtMemoType = 0x0E;
constexpr int kWords = 120;

struct Word {
    QString kelime, anlam1, anlam2;
};

// The meanings cycle through: empty, kept in the record, in a shared memo
// block, and longer than a 4 KB memo block. Record 3 is the first that needs
// the .MB file.
QString meaning(int i, const QString& tag) {
    const QString line = QStringLiteral("%1. %2: ağaç, ÇĞİÖŞÜ, ılık'tı.\r\n").arg(i).arg(tag);
    switch (i % 4) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("kısa İı"); // fits both fields' leading parts
    case 2:
        return line.repeated(2 + i % 9);
    default:
        return line.repeated(130 + i % 5);
    }
}

std::vector<Word> sampleWords() {
    const QStringList heads = {QStringLiteral("İSTANBUL'A"), QStringLiteral("Iğdır'ın"),
                               QStringLiteral("ılık"),       QStringLiteral("ŞÇÖĞÜ"),
                               QStringLiteral("gökyüzü"),    QStringLiteral("âşık'ın")};
    std::vector<Word> words;
    for (int i = 0; i < kWords; ++i)
        words.push_back({heads[i % heads.size()] + QString::number(i),
                         meaning(i, QStringLiteral("anlam")),
                         meaning(i, QStringLiteral("açıklama"))});
    return words;
}

const std::vector<PxField> kFields = {
    {"KELIME", kAlphaType, 40}, // the name's case differs from ours on purpose
    {"Sira", kLongType, 4},
    {"Anlam1", kMemoType, 30},
    {"Anlam2", kFmtMemoType, 20},
};

// Writes the sample table in dir; returns the .DB path.
QString writeSample(const QString& dir, int codePage, const QByteArray& password = {}) {
    std::vector<std::vector<QByteArray>> records;
    int i = 0;
    for (const Word& w : sampleWords())
        records.push_back({encode(w.kelime, codePage), QByteArray::number(++i),
                           encode(w.anlam1, codePage), encode(w.anlam2, codePage)});
    const QString path = QDir(dir).filePath(QStringLiteral("lekvor_tablo.DB"));
    writeWithPxlib(path, kFields, records, codePage, password);
    return path;
}

QString unixLines(QString s) {
    return s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Opens and reads the whole table; returns the error message, empty when none.
QString readError(const QString& path, int codePage = 0) {
    try {
        OldTableReader reader;
        reader.open(path, codePage);
        LegacyWord w;
        while (reader.next(w)) {
        }
    } catch (const store::Error& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestOldTablePxlib : public QObject {
    Q_OBJECT

private slots:
    void readsTheFixture_data();
    void readsTheFixture();
    void findsTheMemoFileInAnyCase();
    void headerRecordCountMayLie();
    void refusesDamagedCopies_data();
    void refusesDamagedCopies();
    void refusesAnEncryptedTable();
};

void TestOldTablePxlib::readsTheFixture_data() {
    QTest::addColumn<int>("codePage");
    QTest::newRow("Windows Turkish") << 1254;
    QTest::newRow("DOS Turkish") << 857;
}

void TestOldTablePxlib::readsTheFixture() {
    QFETCH(int, codePage);
    QTemporaryDir dir;
    const QString path = writeSample(dir.path(), codePage);
    const QByteArray db = readFile(path);
    QVERIFY(oldtable::looksLikeOldTable(db.left(2048)));
    const int fileBlocks = qFromLittleEndian<quint16>(db.constData() + 0x0C);
    QVERIFY2(fileBlocks >= 3, "the fixture should span several data blocks");

    OldTableReader reader;
    reader.open(path);
    QCOMPARE(reader.codePage(), codePage);
    QCOMPARE(reader.formatVersion(), 70);
    QCOMPARE(reader.recordCount(), qint64(kWords));
    QCOMPARE(reader.headerRecordCount(), qint64(kWords));

    const auto words = sampleWords();
    LegacyWord w;
    for (const Word& expected : words) {
        QVERIFY(reader.next(w));
        QCOMPARE(w.kelime, expected.kelime);
        QCOMPARE(w.anlam1, unixLines(expected.anlam1));
        QCOMPARE(w.anlam2, unixLines(expected.anlam2));
    }
    QVERIFY(!reader.next(w));
    QVERIFY(!reader.next(w));
}

void TestOldTablePxlib::findsTheMemoFileInAnyCase() {
    QTemporaryDir dir;
    const QString path = writeSample(dir.path(), 1254);
    QVERIFY(QFile::rename(dir.filePath(QStringLiteral("lekvor_tablo.MB")),
                          dir.filePath(QStringLiteral("LEKVOR_TABLO.mb"))));
    QCOMPARE(readError(path), QString());
}

void TestOldTablePxlib::headerRecordCountMayLie() {
    QTemporaryDir dir;
    const QString path = writeSample(dir.path(), 1254);
    QByteArray db = readFile(path);
    qToLittleEndian<qint32>(5000, db.data() + 0x06);
    writeFile(path, db);

    OldTableReader reader;
    reader.open(path);
    QCOMPARE(reader.headerRecordCount(), qint64(5000));
    QCOMPARE(reader.recordCount(), qint64(kWords));
    QCOMPARE(readError(path), QString());
}

void TestOldTablePxlib::refusesDamagedCopies_data() {
    using Damage = std::function<void(QByteArray & db, QByteArray & mb, const Layout&)>;
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<bool>("inMemoFile"); // the message names the .MB file, not the .DB file
    QTest::addColumn<QString>("expected");

    // pxlib chooses the block size (3 KB here, 32 records); records 1 to 7
    // are in the first block. The memo of record 3 is in a shared block, that
    // of record 4 longer than a memo block.
    const qsizetype anlam1 = 40 + 4 + 20; // the address after the leading part
    QTest::newRow("truncated in the header")
        << Damage([](QByteArray& db, QByteArray&, const Layout&) { db.truncate(0x400); }) << false
        << "ends inside its header: it is truncated";
    QTest::newRow("truncated in a data block")
        << Damage(
               [](QByteArray& db, QByteArray&, const Layout& l) { db.truncate(l.block(3) + 100); })
        << false << "the file ends inside data block 3: it is truncated";
    QTest::newRow("chain loops") << Damage([](QByteArray& db, QByteArray&, const Layout& l) {
        qToLittleEndian<quint16>(2, db.data() + l.block(4));
    }) << false << "the chain of data blocks loops back to block 2";
    QTest::newRow("link outside the file")
        << Damage([](QByteArray& db, QByteArray&, const Layout& l) {
               qToLittleEndian<quint16>(4000, db.data() + l.block(2));
           })
        << false << "a link to data block 4000 points outside the file";
    QTest::newRow("block claims too many records")
        << Damage([](QByteArray& db, QByteArray&, const Layout& l) {
               const int fits = (l.blockSize - 6) / l.recordSize;
               qToLittleEndian<qint16>(qint16(fits * l.recordSize), db.data() + l.block(2) + 4);
           })
        << false << "data block 2 claims";
    QTest::newRow("record size lies") << Damage([](QByteArray& db, QByteArray&, const Layout& l) {
        qToLittleEndian<quint16>(quint16(l.recordSize - 4), db.data());
    }) << false << "does not match its fields";
    QTest::newRow("unmappable byte") << Damage([](QByteArray& db, QByteArray&, const Layout& l) {
        db[l.record(7) + 1] = char(0x81);
    }) << false << "record 7: field Kelime holds the byte 0x81";
    QTest::newRow("memo pointer outside the memo file")
        << Damage([=](QByteArray& db, QByteArray&, const Layout& l) {
               qToLittleEndian<quint32>(0x00FFFF00, db.data() + l.record(4) + anlam1);
           })
        << true << "record 4: the memo of field Anlam1 points outside the file";
    QTest::newRow("memo file truncated")
        << Damage([](QByteArray&, QByteArray& mb, const Layout&) { mb.truncate(4096 + 100); })
        << true << "record 3: the memo of field Anlam1";
    QTest::newRow("memo file missing")
        << Damage([](QByteArray&, QByteArray& mb, const Layout&) { mb.clear(); }) << true
        << "the memo file is missing, but record 3 keeps the text of field Anlam1 there";
}

void TestOldTablePxlib::refusesDamagedCopies() {
    using Damage = std::function<void(QByteArray & db, QByteArray & mb, const Layout&)>;
    QFETCH(Damage, damage);
    QFETCH(bool, inMemoFile);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    const QString path = writeSample(dir.path(), 1254);
    const QString mbPath = dir.filePath(QStringLiteral("lekvor_tablo.MB"));
    QByteArray db = readFile(path);
    QByteArray mb = readFile(mbPath);
    const Layout layout = layoutOf(db);
    QCOMPARE(layout.recordSize, 94);
    QVERIFY(layout.block(4) < db.size()); // the chain has at least four blocks
    damage(db, mb, layout);
    writeFile(path, db);
    if (mb.isEmpty())
        QVERIFY(QFile::remove(mbPath));
    else
        writeFile(mbPath, mb);

    const QString error = readError(path);
    const QString file = QDir::toNativeSeparators(inMemoFile ? mbPath : path);
    QVERIFY2(error.startsWith(file + QStringLiteral(": ")), qPrintable(error));
    QVERIFY2(error.contains(expected), qPrintable(error));
}

void TestOldTablePxlib::refusesAnEncryptedTable() {
    QTemporaryDir dir;
    const QString path = writeSample(dir.path(), 1254, "gizli");
    QVERIFY(oldtable::looksLikeOldTable(readFile(path).left(2048)));
    QCOMPARE(readError(path), QDir::toNativeSeparators(path) +
                                  QStringLiteral(": the table is protected by a password "
                                                 "(encrypted); save it without a password "
                                                 "before reading it"));
}

QTEST_GUILESS_MAIN(TestOldTablePxlib)
#include "tst_oldtable_pxlib.moc"
