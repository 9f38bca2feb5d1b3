// Bringing the previous program's word table across: import by
// content, the migrate command's all-or-nothing rule, and the program's own
// message when it finds the old table.
#include "store/engine.h"
#include "store/error.h"
#include "support/pxfixture.h"
#include "testtext.h"
#include "tools/datacommand.h"
#include "tools/migrate.h"
#include "tools/wordtable.h"
#include "wordfile_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QtEndian>
#include <QtTest>
#include <functional>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace oldtabletest;
using fixture::execSql;
using fixture::storedRows;
using fixture::writeFile;

namespace {

// Being a multiple of both 4 and 6, 120 gives each kind of meaning 30 rows and each of the six
// heads in sampleWords 20. The number is also written out in the messages the tests look for ("120
// words added", "hold 120", "120 were read"), so a change here must be made there too.
constexpr int kWords = 120;

// The meanings cycle through: empty, kept in the record, in a shared memo
// block, and longer than a memo block.
QString meaning(int i, const QString& tag) {
    // Each copy ends in "\r\n", so a repeated text is a run of whole lines, and expectedRows has
    // line breaks to turn into "\n". The Turkish letters must survive both code pages the tests
    // write, 1254 and 857.
    const QString line = QStringLiteral("%1. %2: ağaç, ÇĞİÖŞÜ, ılık'tı.\r\n").arg(i).arg(tag);
    switch (i % 4) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("kısa İı");
    case 2:
        // Between 2 and 10 copies: i = 2 gives 2 + 2 = 4, i = 26 gives 2 + 8 = 10. The varying
        // length keeps neighbouring memos from all being the same size.
        return line.repeated(2 + i % 9);
    default:
        // Between 130 and 134 copies. For i = 3 and the tag "anlam" the line has 34 characters
        // with its line break, and 133 copies make 4522.
        return line.repeated(130 + i % 5);
    }
}

// A row is "headword|Anlam1|Anlam2", the shape storedRows is compared with. Both meanings of a row
// use the same i and so are of the same kind: row 0 is "İSTANBUL'A0||", with both empty. No sample
// text may contain '|', because writeSample splits the rows on it again.
QStringList sampleWords() {
    const QStringList heads = {QStringLiteral("İSTANBUL'A"), QStringLiteral("Iğdır'ın"),
                               QStringLiteral("ılık"),       QStringLiteral("ŞÇÖĞÜ"),
                               QStringLiteral("gökyüzü"),    QStringLiteral("âşık'ın")};
    QStringList words;
    // The number added to the head keeps the headwords distinct: i = 0 and i = 6 share a head but
    // become "İSTANBUL'A0" and "İSTANBUL'A6".
    for (int i = 0; i < kWords; ++i)
        words << (heads[i % heads.size()] + QString::number(i)) + QLatin1Char('|') +
                     meaning(i, QStringLiteral("anlam")) + QLatin1Char('|') +
                     meaning(i, QStringLiteral("açıklama"));
    return words;
}

// What the new table must hold: line breaks as "\n".
QStringList expectedRows() {
    // The rows stay in the order they were written to the old table, so comparing this list with
    // storedRows also tests that an import keeps the order of the records.
    QStringList rows = sampleWords();
    for (QString& row : rows)
        row.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return rows;
}

// Writes the sample table as dir/NAME.EXT and its memo file as dir/NAME.MB,
// its text in textCodePage, its header naming headerCodePage.
QString writeSample(const QString& dir, const QString& name, int textCodePage,
                    int headerCodePage = 0) {
    std::vector<std::vector<QByteArray>> records;
    int n = 0;
    for (const QString& word : sampleWords()) {
        // split keeps empty parts, so a row such as "İSTANBUL'A0||" still gives three fields and
        // f[1] and f[2] exist for the words without meanings.
        const QStringList f = word.split(QLatin1Char('|'));
        records.push_back({encode(f[0], textCodePage), QByteArray::number(++n),
                           encode(f[1], textCodePage), encode(f[2], textCodePage)});
    }
    // The table is first written under the base name with .DB, so "sozluk.tsv" starts as
    // sozluk.DB. Only the table is renamed afterwards; the memo file keeps its .MB name, and the
    // import has to find it from the base name.
    const QString base = QDir(dir).filePath(QFileInfo(name).completeBaseName());
    // A headerCodePage of 0 means that the header tells the truth. Any other value is written to
    // the header while the text stays in textCodePage, which gives a table whose header misleads
    // the reader. The field widths 40, 4 and 30 are counted on again in damage(), which computes
    // an offset inside a record.
    writeWithPxlib(
        base + QStringLiteral(".DB"),
        {{"KELIME", 0x01, 40}, {"Sira", 0x04, 4}, {"Anlam1", 0x0C, 30}, {"Anlam2", 0x0E, 20}},
        records, headerCodePage ? headerCodePage : textCodePage);
    const QString path = QDir(dir).filePath(name);
    if (path != base + QStringLiteral(".DB"))
        QFile::rename(base + QStringLiteral(".DB"), path);
    return path;
}

// Every entry under dir with its bytes ("<dir>" for a folder).
QMap<QString, QByteArray> snapshot(const QString& dir) {
    // The map sorts by relative path, so two snapshots compare equal whatever order the directory
    // iterator delivers. A file in a subfolder appears as "folder/file", and the folder has an
    // entry of its own, so an empty folder left behind shows up as well.
    QMap<QString, QByteArray> entries;
    // Hidden and system entries are listed too, so that a temporary file left under a dotted name
    // cannot escape the comparison.
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        entries.insert(QDir(dir).relativeFilePath(path),
                       it.fileInfo().isDir() ? QByteArray("<dir>") : fixture::fileBytes(path));
    }
    return entries;
}

struct Run {
    int code;
    QString out, err;
};

// Runs the command inside the test process, with buffers in place of the standard streams. The
// command expects the program's name as the first argument, so it is put in front here and callers
// pass only what follows it.
Run runCommand(QStringList args) {
    args.prepend(QStringLiteral("sarvelik-data"));
    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    const int code = tools::runDataCommand(args, out, err);
    return {code, QString::fromUtf8(out.data()), QString::fromUtf8(err.data())};
}

// Damages the sample table in dir the way name says; returns the file the
// error must name.
QString damage(const QString& dir, const QString& name) {
    // The damage is done to a copy of the table in memory, which is written back at the end. The
    // names are compared as text and must match those in the _data functions exactly; an unknown
    // one would leave the table as it was.
    const QString db = QDir(dir).filePath(QStringLiteral("lekvor_tablo.DB"));
    const QString mb = QDir(dir).filePath(QStringLiteral("lekvor_tablo.MB"));
    QByteArray bytes = fixture::fileBytes(db);
    const Layout l = layoutOf(bytes);
    if (name == QLatin1String("truncated")) {
        // Cuts the file 100 bytes into block 3, so the blocks before it are whole and the reader
        // meets the end only after a good start.
        bytes.truncate(l.block(3) + 100);
    } else if (name == QLatin1String("looping chain")) {
        // Overwrites the first two bytes of block 4 with 2. The chain then leads from block 4 back
        // to block 2, which was already read, and a reader that did not notice would never end.
        qToLittleEndian<quint16>(2, bytes.data() + l.block(4));
    } else if (name == QLatin1String("memo pointer outside the .MB")) {
        // Record 4's Anlam1 memo address, after Kelime, Sira and the leading part.
        qToLittleEndian<quint32>(0x00FFFF00, bytes.data() + l.record(4) + 40 + 4 + 20);
        // The address lies at 40 + 4 + 20 = 64 bytes into the record: past Kelime and Sira, then
        // past the first 20 of the 30 bytes of Anlam1. The changed file is the table, but the
        // address points into the memo file, so that is the file the error has to name; hence the
        // early return.
        writeFile(db, bytes);
        return mb;
    } else if (name == QLatin1String("missing .MB")) {
        // The table itself is left whole here; its memo addresses just have no file to point into.
        QFile::remove(mb);
        return mb;
    }
    writeFile(db, bytes);
    return db;
}

} // namespace

// Each test is paired with the _data function of the same name where there is one, and runs once
// for each of its rows. Every row starts in a fresh directory made by init(), so the tests share
// no files and may run alone or in any order.
class TestLegacy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void importsOldTables_data();
    void importsOldTables();
    void textNamedDbIsText();
    void lyingHeaderCountIsTold();
    void damagedTableImportsNothing_data();
    void damagedTableImportsNothing();
    void migrateConvertsOnce();
    void failedMigrateChangesNothing_data();
    void failedMigrateChangesNothing();
    void stoppedMigrateKeepsATable();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString& name) const { return dir_->filePath(name); }
};

void TestLegacy::init() {
    // Qt calls init before every test function and every data row. Assigning the new directory
    // destroys the previous QTemporaryDir, which deletes its folder with all that the last row
    // wrote.
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
}

void TestLegacy::importsOldTables_data() {
    QTest::addColumn<QString>("name");
    // The text and the header have separate code pages so that a row can make them disagree, as
    // the last one does: the bytes are in 857, the header says 1254, and --codepage 857 must win.
    QTest::addColumn<int>("textCodePage");
    QTest::addColumn<int>("headerCodePage");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("says"); // the code page the report names
    QTest::newRow("Windows Turkish") << "lekvor_tablo.DB" << 1254 << 1254 << QStringList{} << 1254;
    QTest::newRow("DOS Turkish") << "lekvor_tablo.DB" << 857 << 857 << QStringList{} << 857;
    // No --format is given, so the import has to recognise the old table by its bytes, against
    // what the .tsv ending suggests.
    QTest::newRow("named like a TSV file") << "sozluk.tsv" << 1254 << 1254 << QStringList{} << 1254;
    QTest::newRow("header names the wrong code page")
        << "eski.db" << 857 << 1254 << QStringList{"--codepage", "857"} << 857;
}

void TestLegacy::importsOldTables() {
    QFETCH(QString, name);
    QFETCH(int, textCodePage);
    QFETCH(int, headerCodePage);
    QFETCH(QStringList, options);
    QFETCH(int, says);
    const QString source = writeSample(dir_->path(), name, textCodePage, headerCodePage);
    const QString file = path("new.DB");
    const Run run = runCommand(QStringList{"import"} << options << file << source);
    QVERIFY2(run.code == tools::Success, qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("120 words added to a new word table")),
             qPrintable(run.out));
    QVERIFY2(run.out.contains(QStringLiteral("(code page %1)").arg(says)), qPrintable(run.out));
    QCOMPARE(storedRows(file), expectedRows());
    const tools::CheckReport report = tools::checkWordTable(file);
    QVERIFY2(report.usable, qPrintable(report.problems.join('\n')));
    QVERIFY(report.notes.join('\n').contains(QStringLiteral("sort-key index")));

    // Into a table that has words, the rows are added and the index kept.
    QCOMPARE(runCommand(QStringList{"import"} << options << file << source).code,
             int(tools::Success));
    // A second import of the same source adds its 120 rows again after the first 120. Repeated
    // headwords are neither merged nor refused.
    QCOMPARE(storedRows(file), expectedRows() + expectedRows());
    QVERIFY(tools::checkWordTable(file).usable);
}

void TestLegacy::textNamedDbIsText() {
    const QString source = path("liste.DB");
    writeFile(source, "ev\tyuva\tkonut\n");
    const QString file = path("new.DB");
    // A text file whose name ends in .DB is neither a readable old table nor plainly a TSV file,
    // so the command refuses to guess and asks for the form with a usage error.
    Run run = runCommand({"import", file, source});
    QCOMPARE(run.code, int(tools::Usage));
    QVERIFY2(run.err.contains(QStringLiteral("cannot tell the form")), qPrintable(run.err));
    // --codepage belongs to old tables; together with --format tsv it is a usage error, not an
    // option quietly ignored.
    run = runCommand({"import", "--codepage", "857", "--format", "tsv", file, source});
    QCOMPARE(run.code, int(tools::Usage));
    QVERIFY2(run.err.contains(QStringLiteral("--codepage")), qPrintable(run.err));
    // Neither refused run may leave an empty table behind. The successful import below uses the
    // same target name, so a leftover would also change what that run starts from.
    QVERIFY(!QFile::exists(file));

    run = runCommand({"import", "--format", "tsv", file, source});
    QCOMPARE(run.code, int(tools::Success));
    QCOMPARE(storedRows(file), QStringList{"ev|yuva|konut"});
}

void TestLegacy::lyingHeaderCountIsTold() {
    const QString source = writeSample(dir_->path(), "lekvor_tablo.DB", 1254);
    QByteArray db = fixture::fileBytes(source);
    // Puts 5000 into the 32-bit record count at offset 0x06 of the header, while the data blocks
    // still hold 120 records. The import must go by the blocks, succeed, and report the
    // difference.
    qToLittleEndian<qint32>(5000, db.data() + 0x06);
    writeFile(source, db);
    const Run run = runCommand({"import", path("new.DB"), source});
    QCOMPARE(run.code, int(tools::Success));
    QVERIFY2(run.out.contains(QStringLiteral("claims 5000 records; its data blocks hold 120")),
             qPrintable(run.out));
    QCOMPARE(storedRows(path("new.DB")), expectedRows());
}

void TestLegacy::damagedTableImportsNothing_data() {
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("says");
    QTest::newRow("truncated") << "truncated"
                               << "truncated";
    QTest::newRow("looping chain") << "looping chain"
                                   << "loops";
    // Found only at record 4, after rows went in.
    QTest::newRow("memo pointer outside the .MB") << "memo pointer outside the .MB"
                                                  << "points outside the file";
    QTest::newRow("missing .MB") << "missing .MB"
                                 << "missing";
}

void TestLegacy::damagedTableImportsNothing() {
    QFETCH(QString, damage);
    QFETCH(QString, says);
    const QString source = writeSample(dir_->path(), "lekvor_tablo.DB", 1254);
    // The leading :: is needed because the fetched variable damage hides the function of the same
    // name.
    const QString named = ::damage(dir_->path(), damage);

    const QString existing = path("existing.DB");
    tools::createWordFile(existing);
    execSql(existing, "INSERT INTO lekvor_tablo VALUES ('önce', 'a', 'b')");
    // The same source goes into a table that already holds a word and into one that does not exist
    // yet. A failure must leave the first with its single row, and the second must not be created,
    // even when rows had been added before the error was met.
    for (const QString& file : {existing, path("fresh.DB")}) {
        const Run run = runCommand({"import", file, source});
        QCOMPARE(run.code, int(tools::Failure));
        QVERIFY2(run.err.contains(QDir::toNativeSeparators(named) + QStringLiteral(": ")),
                 qPrintable(run.err));
        QVERIFY2(run.err.contains(says), qPrintable(run.err));
    }
    QCOMPARE(storedRows(existing), QStringList{"önce|a|b"});
    QVERIFY(!QFile::exists(path("fresh.DB")));
}

void TestLegacy::migrateConvertsOnce() {
    const QString data = path("Data");
    QVERIFY(QDir().mkdir(data));
    writeSample(data, "lekvor_tablo.DB", 1254);
    // The index and form files of the old table, in the capitals old systems
    // gave them, and files of other programs that must stay.
    const QStringList companions = {"LEKVOR_TABLO.PX", "lekvor_tablo.X02", "lekvor_tablo.Y02",
                                    "Lekvor_Tablo.VAL", "lekvor_tablo.tv"};
    // Each companion file holds its own name as its content, so the snapshot would show two files
    // whose bytes had been exchanged or overwritten.
    for (const QString& name : companions)
        writeFile(QDir(data).filePath(name), name.toLatin1());
    writeFile(QDir(data).filePath("PDOXUSRS.NET"), "ağ");
    // lekvor.txt shares the beginning of the table's name but not "lekvor_tablo.", so a match that
    // is too wide would carry it off into the backup.
    writeFile(QDir(data).filePath("lekvor.txt"), "not");
    const QMap<QString, QByteArray> before = snapshot(data);

    // The program finds the old table and says what to do.
    try {
        store::Database::open(data);
        QFAIL("the old table opened");
    } catch (const store::Error& e) {
        QVERIFY2(e.message().contains(QStringLiteral("old format")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("sarvelik-data migrate ") +
                                      QDir::toNativeSeparators(data)),
                 qPrintable(e.message()));
    }

    Run run = runCommand({"migrate", data});
    QVERIFY2(run.code == tools::Success, qPrintable(run.err));
    QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    QVERIFY2(run.out.contains(QStringLiteral("120 words")), qPrintable(run.out));

    // The old files, byte for byte, in the backup; the rest as it was.
    QMap<QString, QByteArray> expected;
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        // The rule for what moves is the prefix "lekvor_tablo." in any case. LEKVOR_TABLO.PX is
        // expected as lekvor_tablo-old-backup/LEKVOR_TABLO.PX with its capitals kept, while
        // PDOXUSRS.NET and lekvor.txt keep their places.
        const bool old = it.key().startsWith(QStringLiteral("lekvor_tablo."), Qt::CaseInsensitive);
        expected.insert(old ? QStringLiteral("lekvor_tablo-old-backup/") + it.key() : it.key(),
                        it.value());
    }
    expected.insert(QStringLiteral("lekvor_tablo-old-backup"), "<dir>");
    const QString table = QDir(data).filePath("lekvor_tablo.DB");
    // The bytes of the new table cannot be foretold, so they are read from the disk and its rows
    // are checked separately below. The comparison of snapshots then proves the rest: the old
    // files are moved intact and no working file is left over.
    expected.insert(QStringLiteral("lekvor_tablo.DB"), fixture::fileBytes(table));
    QCOMPARE(snapshot(data), expected);
    QCOMPARE(storedRows(table), expectedRows());
    {
        // The braces end the statement and then the database before the second run, so that
        // migrate does not meet a table this test still holds open.
        const auto db = store::Database::open(data);
        auto count = db->prepareOnce(QStringLiteral("SELECT count(*) FROM lekvor_tablo"));
        QVERIFY(count.step());
        QCOMPARE(count.int64(0), qint64(kWords));
    }

    // A second run says so and changes nothing.
    run = runCommand({"migrate", data});
    QCOMPARE(run.code, int(tools::Success));
    QVERIFY2(run.out.contains(QStringLiteral("nothing changed")), qPrintable(run.out));
    // expected holds the bytes of the new table after the first run, so a second conversion that
    // changed the file would show here.
    QCOMPARE(snapshot(data), expected);
}

void TestLegacy::failedMigrateChangesNothing_data() {
    QTest::addColumn<QString>("damage"); // to the old table, or "" for none
    // A step is known by the name migrateDataDirectory passes to its callback. These names must
    // match exactly; a misspelt one would never be reached, and the row would end with "the run
    // did not fail".
    QTest::addColumn<QString>("failAt"); // the step where the run fails, or ""
    QTest::addColumn<QString>("says");

    const QString nothing;
    QTest::newRow("new table loses a word") << nothing << "check"
                                            << "120 were read";
    QTest::newRow("new table damaged") << nothing << "check"
                                       << "failed its check";
    QTest::newRow("fails keeping the old files") << nothing << "keep lekvor_tablo.MB"
                                                 << "stopped here";
    QTest::newRow("fails at the switch") << nothing << "switch"
                                         << "stopped here";
    // In the backup rows the last column does two jobs: it is the text the error must contain and
    // the name of the folder the test makes beforehand. The test knows these rows by the ending
    // "-backup", so the folder names must keep it.
    QTest::newRow("backup folder exists") << nothing << ""
                                          << "lekvor_tablo-old-backup";
    QTest::newRow("earlier version's backup folder exists")
        << nothing << "" << QString::fromLatin1(tools::kEarlierBackupFolder);
    for (const char* name :
         {"truncated", "looping chain", "memo pointer outside the .MB", "missing .MB"})
        QTest::newRow(name) << QString::fromLatin1(name) << ""
                            << "";
}

void TestLegacy::failedMigrateChangesNothing() {
    QFETCH(QString, damage);
    QFETCH(QString, failAt);
    QFETCH(QString, says);
    const QString data = path("Data");
    QVERIFY(QDir().mkdir(data));
    writeSample(data, "lekvor_tablo.DB", 1254);
    writeFile(QDir(data).filePath("LEKVOR_TABLO.PX"), "px");
    QString named;
    if (!damage.isEmpty())
        named = QDir::toNativeSeparators(::damage(data, damage));
    if (says.endsWith(QLatin1String("-backup"))) {
        QVERIFY(QDir(data).mkdir(says));
        // The file in the folder stands for an earlier backup, which the refused run must neither
        // overwrite nor delete.
        writeFile(QDir(data).filePath(says + "/eski"), "x");
    }
    const QMap<QString, QByteArray> before = snapshot(data);

    const QString temp = QDir(data).filePath(QLatin1String(tools::kMigratingFile));
    // Called by the migration as it reaches each step, and does nothing until the name is failAt.
    // The two "check" rows then spoil the new table and return normally, so the migration has to
    // find the damage itself; the other rows throw out of the step.
    const auto step = [&](const QString& name) {
        if (name != failAt)
            return;
        if (QTest::currentDataTag() == QLatin1String("new table loses a word")) {
            // Leaves a sound table with 119 words, which only a comparison with the 120 words read
            // from the old one can detect.
            execSql(temp, "DELETE FROM lekvor_tablo WHERE rowid = 7");
        } else if (QTest::currentDataTag() == QLatin1String("new table damaged")) {
            QFile f(temp);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Overwrites 16384 bytes starting at offset 32768, well past the start of the file.
            // The QFile closes at the end of this branch, so the bytes are on their way to the
            // file before the migration goes on to its check.
            f.seek(8 * 4096);
            f.write(QByteArray(4 * 4096, '\x5a'));
        } else {
            throw store::Error(QStringLiteral("stopped here"));
        }
    };
    QString error;
    try {
        // Called directly and not through runCommand, because only the function takes the callback
        // for the steps.
        tools::migrateDataDirectory(data, 0, step);
    } catch (const store::Error& e) {
        error = e.message();
    }
    QVERIFY2(!error.isEmpty(), "the run did not fail");
    QVERIFY2(error.contains(says), qPrintable(error));
    // named stays empty in rows without damage, and every string contains the empty one, so this
    // line tests only the damaged tables: their error must give the path of the file at fault.
    QVERIFY2(error.contains(named), qPrintable(error));
    QCOMPARE(snapshot(data), before);
}

// kill -9 between any two steps: the program's name holds the old table or
// the new one, and a later run finishes the work.
void TestLegacy::stoppedMigrateKeepsATable() {
    const QString data = path("Data");
    QVERIFY(QDir().mkdir(data));
    writeSample(data, "lekvor_tablo.DB", 1254);
    writeFile(QDir(data).filePath("LEKVOR_TABLO.PX"), "px");
    const QString table = QDir(data).filePath("lekvor_tablo.DB");
    // These bytes serve to tell, after each kill, whether the table's name still holds the old
    // table, and later to check the copy in the backup.
    const QByteArray oldTable = fixture::fileBytes(table);
    const QMap<QString, QByteArray> before = snapshot(data);

    // The steps of a whole run, taken on a copy.
    QStringList steps;
    {
        const QString copy = path("copy");
        QVERIFY(QDir().mkdir(copy));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            writeFile(QDir(copy).filePath(it.key()), it.value());
        // The names are recorded from a real run and not listed here, so a step added to the
        // migration is tested without a change to this test. The run needs its own copy because it
        // converts the directory it is given.
        tools::migrateDataDirectory(copy, 0, [&](const QString& s) { steps << s; });
    }
    // Guards the loop below, which would pass without testing anything if no steps were reported.
    QVERIFY2(steps.size() >= 6, qPrintable(steps.join(", ")));

    for (const QString& stopAt : std::as_const(steps)) {
        // SIGKILL ends the whole process, so the migration runs in a child. Only the files on the
        // disk are shared with it, and the parent judges the run by these alone.
        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // No exception may leave the child's branch, or a second copy of the test runner would
            // carry on with the remaining tests. A child that gets past the kill ends with code 3,
            // which the parent's check for SIGKILL reports.
            try {
                tools::migrateDataDirectory(data, 0, [&](const QString& s) {
                    if (s == stopAt)
                        ::kill(::getpid(), SIGKILL);
                });
            } catch (...) {
            }
            ::_exit(3); // not reached
        }
        int status = 0;
        // Waiting for the child makes sure that nothing writes to the directory while it is
        // examined, and leaves no dead process behind.
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY2(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL, qPrintable(stopAt));

        // The bytes decide which of the two promises is tested. Changed bytes must be a complete,
        // usable new table with all its words; unchanged ones mean that the switch had not
        // happened and the old files must still be there.
        const bool converted = fixture::fileBytes(table) != oldTable;
        if (converted) {
            QVERIFY2(tools::checkWordTable(table).usable, qPrintable(stopAt));
            QCOMPARE(storedRows(table), expectedRows());
        } else {
            // What the run left refuses a new run until a person clears it;
            // the old files are all in place.
            const QString backup = QDir(data).filePath("lekvor_tablo-old-backup");
            // Whether the folder exists depends on how far the run came, so the refusal is tested
            // only for stops after it was made.
            if (QFileInfo::exists(backup)) {
                const Run refused = runCommand({"migrate", data});
                QCOMPARE(refused.code, int(tools::Failure));
                QVERIFY2(refused.err.contains("remove the folder"), qPrintable(refused.err));
                QVERIFY(QDir(backup).removeRecursively());
            }
            QFile::remove(QDir(data).filePath(QLatin1String(tools::kMigratingFile)));
            // With the backup folder and the working file gone, the directory must equal the first
            // snapshot, which shows that the stopped run left nothing else and altered no old
            // file.
            QCOMPARE(snapshot(data), before);
        }
        // A later run finishes it, or says it is done.
        const Run run = runCommand({"migrate", data});
        QVERIFY2(run.code == tools::Success, qPrintable(stopAt + ": " + run.err));
        QCOMPARE(storedRows(table), expectedRows());
        // Holds on both ways here: the backup was finished either by the stopped run or by the
        // later one, and in both cases it must have the old table byte for byte.
        QCOMPARE(fixture::fileBytes(QDir(data).filePath("lekvor_tablo-old-backup/lekvor_tablo.DB")),
                 oldTable);

        // Back to the old directory for the next stop.
        QDir(QDir(data).filePath("lekvor_tablo-old-backup")).removeRecursively();
        // Clears the new table and whatever else is there, and then the files of the first
        // snapshot are written back, so that every stop starts from the same directory.
        for (const QString& name : QDir(data).entryList(QDir::Files | QDir::Hidden))
            QVERIFY(QFile::remove(QDir(data).filePath(name)));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            writeFile(QDir(data).filePath(it.key()), it.value());
    }
}

QTEST_GUILESS_MAIN(TestLegacy)
#include "tst_tools_legacy.moc"
