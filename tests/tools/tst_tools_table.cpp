/*
 * Drives the word-table tools on real files in a temporary directory: creating, importing,
 * exporting, checking and upgrading, both through direct calls and through runDataCommand with its
 * arguments and streams. Results are judged from outside, by reading rows or bytes back through
 * the fixture helpers, and by comparing exit codes and messages. Qt Test runs a _data function
 * first and then calls init and the test of the same name once for each row, so a row starts with
 * an empty directory and builds the files it needs. Source texts come from string literals or from
 * sourceText, tables from createWordFile, makeWordTable or plain SQL.
 */
#include "store/error.h"
#include "store/schema.h"
#include "support/wordtable.h"
#include "tools/datacommand.h"
#include "tools/wordtable.h"
#include "wordfile_fixture.h"

#include <QBuffer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <sqlite3.h>

using fixture::execSql;
using fixture::fileBytes;
using fixture::storedRows;
using fixture::writeFile;
using tools::Format;

namespace {

// Collects an export in memory, so that two exports can be compared byte for byte without an
// output file.
QByteArray exported(const QString& file, Format format) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    tools::exportWords(file, out, format);
    return out.data();
}

// Builds an import source with the tools' own header and escaping. Each record must hold at least
// three strings, since r[0] to r[2] are read without a length check.
QByteArray sourceText(const QList<QStringList>& records, Format format) {
    QByteArray text = tools::headerLine(format);
    for (const QStringList& r : records)
        tools::appendRecord(text, format, {r[0].toUtf8(), r[1].toUtf8(), r[2].toUtf8()});
    return text;
}

// Headwords some trigram of whose folded meanings the meaning index does
// not give back for that word: the index must know every row it is asked for.
QStringList missedByMeaningIndex(const QString& file) {
    // Opened read-only, so looking at the index cannot change the table under test.
    const support::RawDb db(file, SQLITE_OPEN_READONLY);
    // Callers compare the result with an empty list. A file without the index must therefore give
    // a non-empty answer, or it would pass as having nothing missed.
    if (!store::hasMeaningIndex(db.handle()))
        return {"no meaning index"};
    const support::RawStatement rows =
        db.prepare("SELECT rowid, Kelime, Anlam1, Anlam2 FROM lekvor_tablo");
    // The rowid condition ties the match to the word being examined. Without it, another word
    // containing the same trigram would hide a missing row.
    const support::RawStatement find =
        db.prepare("SELECT count(*) FROM lekvor_anlam WHERE lekvor_anlam MATCH ?1 AND rowid = ?2");
    // For a NULL field SQLite returns a null pointer, which fromUtf8 turns into an empty string,
    // so a word without a second meaning needs no case of its own.
    const auto text = [&](int column) {
        return QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(rows.get(), column)));
    };
    QStringList missed;
    while (sqlite3_step(rows.get()) == SQLITE_ROW) {
        // UTF-32 makes one element one code point, so substr never cuts a surrogate pair in half.
        const std::u32string folded = store::meaningFold(text(2) + '\n' + text(3)).toStdU32String();
        // Written as i + 3 <= size because size is unsigned: for a text of two characters, size -
        // 3 would wrap to a huge number. As it stands, texts shorter than three characters have no
        // trigram and count as found. A text of four, such as "yuva", gives "yuv" and "uva".
        for (size_t i = 0; i + 3 <= folded.size(); ++i) {
            const std::u32string t = folded.substr(i, 3);
            // A double quote would end the quoted search string built below, and characters
            // refused by meaningFoldsLikeLike are left out of the comparison too. One such
            // character skips up to three trigrams, those that overlap it.
            if (t.find(U'"') != t.npos || !std::all_of(t.begin(), t.end(), [](char32_t c) {
                    return store::meaningFoldsLikeLike(c);
                }))
                continue;
            // The quotes make the trigram a literal string for MATCH. Bare, a comma or a hyphen in
            // a meaning would be read as query syntax.
            support::bindValue(find.get(), 1, '"' + QString::fromStdU32String(t) + '"');
            sqlite3_bind_int64(find.get(), 2, sqlite3_column_int64(rows.get(), 0));
            const bool found =
                sqlite3_step(find.get()) == SQLITE_ROW && sqlite3_column_int(find.get(), 0) == 1;
            // The count has to be read before the reset, and the reset has to come before the next
            // round, because SQLite refuses to bind to a statement that has been stepped and not
            // reset.
            sqlite3_reset(find.get());
            // One lost trigram is enough to report the word. The break keeps a row from being
            // listed more than once.
            if (!found) {
                missed << text(1);
                break;
            }
        }
    }
    return missed;
}

} // namespace

class TestTable : public QObject {
    Q_OBJECT
private slots:
    void init();
    void roundTrip_data();
    void roundTrip();
    void importFaults_data();
    void importFaults();
    void fieldSizeComesFromTable();
    void createRefusesExistingFile();
    void exportRefusesToOverwrite();
    void check_data();
    void check();
    void shellCanWriteOurFile();
    void upgradeKeepsEveryWord();
    void commandLine_data();
    void commandLine();
    void standardStreams_data();
    void standardStreams();

private:
    // Holds the files of the current row. It is null until the first init, and a _data function
    // runs before the init of its own test, so rows must not call path(); they carry bare names
    // that the test resolves later.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path(const QString& name) const { return dir_->filePath(name); }
};

void TestTable::init() {
    // Assigning the new directory destroys the previous one, and QTemporaryDir removes its
    // contents with it, so fixed names such as t.DB can be used again in the next row.
    dir_ = std::make_unique<QTemporaryDir>();
    // A failed check in init makes Qt Test skip the test function, so no test goes on with an
    // unusable directory.
    QVERIFY(dir_->isValid());
}

void TestTable::roundTrip_data() {
    QTest::addColumn<int>("format");
    QTest::newRow("tsv") << int(Format::Tsv);
    QTest::newRow("csv") << int(Format::Csv);
}

// Takes the words from text to table to text and again to a second table, in both formats. The
// fields hold what each format must escape or quote: tabs, commas, quotes, line breaks, a
// backslash followed by n, edge spaces and an empty meaning.
void TestTable::roundTrip() {
    QFETCH(int, format);
    const Format f = Format(format);
    // Out of order on purpose: export gives the Turkish alphabetical order.
    const QList<QStringList> words = {
        {"İstanbul", "1. Boğaziçi'ndeki şehir.\n2. Eski adıyla Dersaadet.", "\"Şehir\", dedi."},
        {"ılgaz", "a,b", "sekme\tiçinde"},
        {"çay", "Ilık içilmez.\r\nSatır sonu CR LF.", "ters \\ eğik \\n"},
        {"Ilgaz", "Dağ.", ""},
        {"dağ", "", "x"},
        {"cam", "Saydam madde.", "Camı sil."},
        {"ip", "  boşluklu  ", ","},
        {"ılık", "Ne sıcak ne soğuk.", "\"\""},
    };
    // The extension only keeps the name in line with the format; importWords is given the format
    // explicitly.
    const QString source = path(f == Format::Tsv ? "a.tsv" : "a.csv");
    writeFile(source, sourceText(words, f));

    const QString first = path("first.DB");
    const tools::ImportResult result = tools::importWords(first, source, f);
    QCOMPARE(result.errorCount, 0);
    QVERIFY(result.created);
    QCOMPARE(result.added, 8);
    QCOMPARE(result.total, 8);
    QStringList expected;
    for (const QStringList& w : words)
        expected << w.join(QLatin1Char('|'));
    // Import stores rows in the order of the source. Sorting happens on export, so the expected
    // list is the unsorted one.
    QCOMPARE(storedRows(first), expected);

    // The first export cannot be compared with the source text, which is in another order. It is
    // imported into a second table instead, and exporting that must give the same bytes.
    const QByteArray once = exported(first, f);
    const QString again = path(f == Format::Tsv ? "b.tsv" : "b.csv");
    writeFile(again, once);
    const QString second = path("second.DB");
    QCOMPARE(tools::importWords(second, again, f).added, 8);
    QCOMPARE(exported(second, f), once);

    // Built after the rows into the new file; kept row by row by its
    // triggers when words are added to a table that has some.
    QCOMPARE(missedByMeaningIndex(second), QStringList());
    // Importing words the table already has adds them again instead of merging them: 8 rows and
    // the same 8 make 16.
    QCOMPARE(tools::importWords(first, again, f).total, 16);
    QCOMPARE(missedByMeaningIndex(first), QStringList());

    // The second table was filled from a sorted export, so its storage order shows the export
    // order. It puts ç after c, dotless ı before dotted i, and Ilgaz before ılgaz.
    QStringList order;
    for (const QString& row : storedRows(second))
        order << row.section(QLatin1Char('|'), 0, 0);
    QCOMPARE(order, (QStringList{"cam", "çay", "dağ", "Ilgaz", "ılgaz", "ılık", "ip", "İstanbul"}));
}

// Here line is the 1-based line of the first fault, with the header counted, and faults is the
// number of faults in the whole source.
void TestTable::importFaults_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("faults");

    const QByteArray good = "Kelime\tAnlam1\tAnlam2\nev\tyuva\tkonut\n";
    QTest::newRow("bad escape") << "s.tsv" << good + "kır\tova\\a\n" << 3 << 1;
    QTest::newRow("four fields") << "s.tsv" << good + "kır\ta\tb\tc\n" << 3 << 1;
    QTest::newRow("no meaning") << "s.tsv" << good + "kır\n" << 3 << 1;
    QTest::newRow("empty headword") << "s.tsv" << good + "\tova\n" << 3 << 1;
    QTest::newRow("blank headword") << "s.tsv" << good + "  \tova\n" << 3 << 1;
    // Forty Turkish letters are eighty bytes and still fit.
    QTest::newRow("headword too long")
        << "s.tsv" << good + QString(40, u'ş').toUtf8() + "\tx\n" + QByteArray(41, 'a') + "\tx\n"
        << 4 << 1;
    // From here four rows hold bytes that are not valid UTF-8: a byte that never occurs in it, a
    // slash spelled in two bytes, the surrogate U+D800, and a lead byte followed by a tab instead
    // of its second byte.
    QTest::newRow("stray byte") << "s.tsv" << good + "kır\t\xFF\n" << 3 << 1;
    QTest::newRow("overlong slash") << "s.tsv" << good + "kır\t\xC0\xAF\n" << 3 << 1;
    QTest::newRow("encoded surrogate") << "s.tsv" << good + "\xED\xA0\x80\tx\n" << 3 << 1;
    QTest::newRow("cut letter") << "s.tsv" << good + "ev\t\xC5\tx\n" << 3 << 1;
    QTest::newRow("two faults, both counted") << "s.tsv" << good + "kır\n" + good + "\tx\n"
                                              << 3 << 2;
    QTest::newRow("csv unterminated quote")
        << "s.csv" << QByteArray("ev,yuva\nkır,\"ova\nçayır\n") << 2 << 1;
    QTest::newRow("csv fault after multi-line field")
        << "s.csv" << QByteArray("ev,\"1. yuva\n2. aile\",x\nkır,a,b,c\n") << 3 << 1;
    QTest::newRow("csv empty headword") << "s.csv" << QByteArray("ev,yuva\n\"\",x\n") << 2 << 1;
}

void TestTable::importFaults() {
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(int, faults);
    const QString source = path(name);
    writeFile(source, text);
    // The result is dereferenced unchecked, so a name in the data rows must end in an extension
    // that formatByExtension knows.
    const Format format = *tools::formatByExtension(name);

    const QString existing = path("existing.DB");
    tools::createWordFile(existing);
    execSql(existing, "INSERT INTO lekvor_tablo VALUES ('önce', 'a', 'b')");
    const tools::ImportResult result = tools::importWords(existing, source, format);
    QCOMPARE(result.errorCount, faults);
    QCOMPARE(result.errors.first().line, line);
    QVERIFY(!result.errors.first().message.isEmpty());
    // An import is all or nothing: the good lines before the fault, such as "ev" in the TSV rows,
    // must not have been added either.
    QCOMPARE(storedRows(existing), QStringList{"önce|a|b"});

    // A file made for the import is not left behind.
    const QString fresh = path("fresh.DB");
    QCOMPARE(tools::importWords(fresh, source, format).errorCount, faults);
    QVERIFY(!QFile::exists(fresh));
}

// Limits are read from the declared column types and counted in letters. "kalem" just fits
// VARCHAR(5) and "kalemler" with 8 does not; "çok" fits TEXT(3) although it takes 4 bytes in
// UTF-8, and "dörtlü" with 6 letters does not.
void TestTable::fieldSizeComesFromTable() {
    const QString file = path("small.DB");
    execSql(file, "CREATE TABLE lekvor_tablo (Kelime VARCHAR(5), Anlam1 TEXT, Anlam2 TEXT(3))");
    writeFile(path("s.tsv"), "kalem\tyazı aracı\tçok\nkalemler\tx\ty\n");
    tools::ImportResult result = tools::importWords(file, path("s.tsv"), Format::Tsv);
    QCOMPARE(result.errorCount, 1);
    QCOMPARE(result.errors.first().line, 2);
    writeFile(path("s.tsv"), "kalem\tyazı aracı\tdörtlü\n");
    result = tools::importWords(file, path("s.tsv"), Format::Tsv);
    QCOMPARE(result.errorCount, 1);
    QVERIFY(result.errors.first().message.contains("Anlam2"));
}

void TestTable::createRefusesExistingFile() {
    // An empty file is tried as well, since SQLite would open it as an empty database and could
    // fill it without complaint.
    for (const QByteArray& contents : {QByteArray("elleme"), QByteArray()}) {
        const QString file = path("var.DB");
        writeFile(file, contents);
        QVERIFY_THROWS_EXCEPTION(store::Error, tools::createWordFile(file));
        QCOMPARE(fileBytes(file), contents);
    }
    // An existing word table keeps its words.
    const QString table = path("table.DB");
    tools::createWordFile(table);
    execSql(table, "INSERT INTO lekvor_tablo VALUES ('ev', 'a', 'b')");
    QVERIFY_THROWS_EXCEPTION(store::Error, tools::createWordFile(table));
    QCOMPARE(storedRows(table), QStringList{"ev|a|b"});
}

void TestTable::exportRefusesToOverwrite() {
    const QString table = path("t.DB");
    tools::createWordFile(table);
    execSql(table, "INSERT INTO lekvor_tablo VALUES ('ev', 'a', 'b')");
    const QString out = path("out.tsv");
    writeFile(out, "eski");
    // One buffer takes both output and errors, as only the exit code and the files on disk are
    // examined here.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QCOMPARE(tools::runDataCommand({"sarvelik-data", "export", table, out}, sink, sink),
             int(tools::Failure));
    QCOMPARE(fileBytes(out), QByteArray("eski"));

    QCOMPARE(tools::runDataCommand({"sarvelik-data", "export", "--force", table, out}, sink, sink),
             int(tools::Success));
    QCOMPARE(fileBytes(out), QByteArray("Kelime\tAnlam1\tAnlam2\nev\ta\tb\n"));

    // Not even --force writes over the word table itself.
    QCOMPARE(
        tools::runDataCommand({"sarvelik-data", "export", "--force", table, table}, sink, sink),
        int(tools::Failure));
    QCOMPARE(storedRows(table), QStringList{"ev|a|b"});
}

// Rows describe a file by keyword or by SQL that builds it. The usable ones show what is
// tolerated: columns without types, names in another case, an extra column and an index without
// our sort key.
void TestTable::check_data() {
    QTest::addColumn<QString>("setup"); // SQL, or OURS, NONE, TEXT, EMPTY, DAMAGED
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("says"); // a problem when not usable, else a note

    QTest::newRow("ours") << "OURS" << true << "sort-key index";
    QTest::newRow("shell-made, plain index")
        << "CREATE TABLE lekvor_tablo (Kelime, Anlam1, Anlam2);"
           "CREATE INDEX sirala ON lekvor_tablo (Kelime COLLATE NOCASE)"
        << true << "plain index";
    QTest::newRow("names in capitals")
        << "CREATE TABLE LEKVOR_TABLO (KELIME TEXT, ANLAM1 TEXT, ANLAM2 TEXT, Ek INT);"
           "CREATE INDEX SIRALA ON LEKVOR_TABLO (KELIME)"
        << true << "plain index";
    QTest::newRow("no file") << "NONE" << false << "no such file";
    QTest::newRow("not a database") << "TEXT" << false << "not a database";
    // To SQLite a file of zero bytes is a valid database with nothing in it, so the problem
    // reported is the missing table and not the file type.
    QTest::newRow("empty file") << "EMPTY" << false << "table lekvor_tablo is missing";
    QTest::newRow("other table") << "CREATE TABLE kelimeler (Kelime)" << false
                                 << "table lekvor_tablo is missing";
    QTest::newRow("a view") << "CREATE TABLE t (Kelime, Anlam1, Anlam2);"
                               "CREATE VIEW lekvor_tablo AS SELECT * FROM t"
                            << false << "is a view";
    QTest::newRow("missing field") << "CREATE TABLE lekvor_tablo (Kelime, Anlam1);"
                                      "CREATE INDEX sirala ON lekvor_tablo (Kelime)"
                                   << false << "field Anlam2 is missing";
    QTest::newRow("missing index") << "CREATE TABLE lekvor_tablo (Kelime, Anlam1, Anlam2)" << false
                                   << "index sirala is missing";
    QTest::newRow("index of another table")
        << "CREATE TABLE lekvor_tablo (Kelime, Anlam1, Anlam2); CREATE TABLE t (Kelime);"
           "CREATE INDEX sirala ON t (Kelime)"
        << false << "belongs to table t";
    QTest::newRow("partial index")
        << "CREATE TABLE lekvor_tablo (Kelime, Anlam1, Anlam2);"
           "CREATE INDEX sirala ON lekvor_tablo (Kelime) WHERE Kelime > 'm'"
        << false << "partial";
    QTest::newRow("damaged") << "DAMAGED" << false << "";
    QTest::newRow("earlier indexes") << "EARLIER" << false << "index sirala was made by an earlier";
    QTest::newRow("earlier meaning index")
        << "EARLIER MEANING" << false << "meaning index lekvor_anlam was made by an earlier";
}

void TestTable::check() {
    QFETCH(QString, setup);
    QFETCH(bool, usable);
    QFETCH(QString, says);
    const QString file = path("w.DB");
    if (setup == "OURS") {
        tools::createWordFile(file);
    } else if (setup == "TEXT") {
        writeFile(file, "Kelime\tAnlam1\tAnlam2\n");
    } else if (setup == "EMPTY") {
        writeFile(file, QByteArray());
    } else if (setup == "DAMAGED") {
        tools::createWordFile(file);
        // Makes 2000 rows of at least 200 bytes, some 400,000 bytes in all, so that there is table
        // data well beyond the part overwritten below.
        execSql(file, "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                      "WHERE i < 2000) INSERT INTO lekvor_tablo "
                      "SELECT 'kelime' || i, printf('%.200c', 'a'), 'b' FROM n");
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadWrite));
        // The overwrite ends at byte 28,672. A file larger than 32,768 bytes guarantees that it
        // lands inside existing data and does not extend the file.
        QVERIFY(f.size() > 8 * 4096);
        // Starting at byte 16,384 leaves the database header intact. The file still opens as a
        // database, and the damage has to be found in its contents.
        f.seek(4 * 4096);
        f.write(QByteArray(3 * 4096, '\x5a'));
    } else if (setup == "EARLIER") {
        support::makeWordTable(file, {}, support::Layout::Earlier);
    } else if (setup == "EARLIER MEANING") {
        tools::createWordFile(file);
        // Only the meaning index is put back to its earlier form. mid(1) leaves out the first of
        // the earlier statements, and the current sirala index is not dropped. The triggers go
        // too, as they belong to the index being replaced.
        execSql(file, "DROP TRIGGER lekvor_anlam_ekle; DROP TRIGGER lekvor_anlam_sil; DROP TRIGGER "
                      "lekvor_anlam_degis; DROP TABLE lekvor_anlam;" +
                          store::earlierIndexesSql().mid(1).join(';'));
    } else if (setup != "NONE") {
        // Whatever is not a keyword above is run as SQL, so a new keyword needs its own branch
        // before this one.
        execSql(file, setup);
    }

    const tools::CheckReport report = tools::checkWordTable(file);
    QCOMPARE(report.usable, usable);
    // Usable and free of problems must mean the same thing; remarks on a usable table go into the
    // notes.
    QCOMPARE(report.problems.isEmpty(), usable);
    const QStringList& said = usable ? report.notes : report.problems;
    QVERIFY2(said.join('\n').contains(says), qPrintable(said.join('\n')));
    if (usable)
        QCOMPARE(report.wordCount, 0);
    // Checking a missing file must not create it, which SQLite does by default when it opens a
    // path for writing.
    if (setup == "NONE")
        QVERIFY(!QFile::exists(file));
}

// The stock shell knows nothing of our code, so a row can be inserted there only if the file's
// indexes and triggers work with what SQLite itself provides.
void TestTable::shellCanWriteOurFile() {
    const QString shell = QStandardPaths::findExecutable("sqlite3");
    if (shell.isEmpty())
        QSKIP("the sqlite3 shell is not installed");
    writeFile(path("s.tsv"), "cam\ta\tb\nİzmir\ta\tb\n");
    const QString file = path("t.DB");
    QCOMPARE(tools::importWords(file, path("s.tsv"), Format::Tsv).added, 2);

    QProcess p;
    // The count prints 2 and the integrity check prints ok, while the insert between them prints
    // nothing; hence the exact output expected below.
    p.start(shell, {file, "SELECT count(*) FROM lekvor_tablo;"
                          "INSERT INTO lekvor_tablo VALUES ('ÇAY', 'x', 'y');"
                          "PRAGMA integrity_check;"});
    QVERIFY(p.waitForFinished());
    QCOMPARE(p.exitCode(), 0);
    QCOMPARE(p.readAllStandardOutput(), QByteArray("2\nok\n"));
    QVERIFY(tools::checkWordTable(file).usable);
    // ÇAY was stored last, by the shell, and still comes out between cam and İzmir, so export
    // found its place without our code having inserted it.
    QCOMPARE(exported(file, Format::Tsv),
             QByteArray("Kelime\tAnlam1\tAnlam2\ncam\ta\tb\nÇAY\tx\ty\nİzmir\ta\tb\n"));
}

// A file an earlier version made: upgrade makes its indexes again and
// leaves every word where it was; the search indexes then find the
// circumflex words by their plain spelling.
void TestTable::upgradeKeepsEveryWord() {
    const QString file = path("eski.DB");
    support::makeWordTable(file,
                           {{"kâğıt", "yazı kâğıdı", "KÂĞIT"},
                            {"hala", "babanın kız kardeşi", QVariant()},
                            {"hâlâ", "şimdiye kadar", "Hâlâ"},
                            {"alem", "bayrak", ""},
                            {"âlem", "dünya", "evren"}},
                           support::Layout::Earlier);
    const QStringList before = storedRows(file);
    // The table must start out refused, or the upgrade would have nothing to prove.
    QVERIFY(!tools::checkWordTable(file).usable);

    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    QCOMPARE(tools::runDataCommand({"sarvelik-data", "upgrade", file}, out, err), tools::Success);
    QCOMPARE(out.data(),
             (file + ": made again sirala and lekvor_anlam; 5 words as they were\n").toUtf8());
    QCOMPARE(storedRows(file), before);
    QVERIFY(tools::checkWordTable(file).usable);
    QCOMPARE(missedByMeaningIndex(file), QStringList());
    // Words that differ only in the circumflex stay separate, the plain spelling first: alem
    // before âlem, hala before hâlâ. The meaning given as an empty QVariant is exported as an
    // empty field.
    QCOMPARE(exported(file, Format::Tsv),
             QByteArray("Kelime\tAnlam1\tAnlam2\nalem\tbayrak\t\nâlem\tdünya\tevren\n"
                        "hala\tbabanın kız kardeşi\t\nhâlâ\tşimdiye kadar\tHâlâ\n"
                        "kâğıt\tyazı kâğıdı\tKÂĞIT\n"));
    // A second upgrade finds nothing to rebuild, so running it again is harmless to a current
    // file.
    QCOMPARE(tools::upgradeWordFile(file).rebuilt, QStringList());
}

void TestTable::commandLine_data() {
    // "@name" is a file in the test's directory; t.DB holds one word, good.tsv
    // two more, bad.tsv a fault on line 2.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says"); // on standard output or error

    // The code column is declared int and Qt Test checks the type of each value streamed into a
    // row, so the exit codes are held as int first.
    const int ok = tools::Success, failed = tools::Failure, usage = tools::Usage;
    QTest::newRow("nothing") << QStringList{} << usage << "no command";
    QTest::newRow("help") << QStringList{"--help"} << ok << "Commands:";
    QTest::newRow("command help") << QStringList{"import", "-h"} << ok
                                  << "Usage: sarvelik-data import";
    QTest::newRow("unknown command") << QStringList{"sil", "@t.DB"} << usage << "unknown command";
    QTest::newRow("unknown option") << QStringList{"check", "--hizli", "@t.DB"} << usage << "hizli";
    QTest::newRow("too few") << QStringList{"import", "@t.DB"} << usage << "too few";
    QTest::newRow("too many") << QStringList{"check", "@t.DB", "@t.DB"} << usage << "too many";
    QTest::newRow("option of another command")
        << QStringList{"check", "--force", "@t.DB"} << usage << "--force";
    QTest::newRow("bad format") << QStringList{"export", "--format", "xml", "@t.DB"} << usage
                                << "xml";
    // The .txt extension names no format, which is a usage error. The same file is accepted two
    // rows below once --format is given, in capitals too.
    QTest::newRow("format not known by name")
        << QStringList{"import", "@t.DB", "@good.txt"} << usage << "--format";
    // The table starts with one word and good.tsv brings two, hence 3 in all.
    QTest::newRow("import") << QStringList{"import", "@t.DB", "@good.tsv"} << ok
                            << "2 words added, 3 in all";
    QTest::newRow("import by --format")
        << QStringList{"import", "--format", "TSV", "@t.DB", "@good.txt"} << ok << "2 words added";
    QTest::newRow("import fault") << QStringList{"import", "@t.DB", "@bad.tsv"} << failed
                                  << "bad.tsv:2: ";
    QTest::newRow("import missing source")
        << QStringList{"import", "@t.DB", "@yok.tsv"} << failed << "yok.tsv";
    QTest::newRow("import into a non-table")
        << QStringList{"import", "@good.txt", "@good.tsv"} << failed << "good.txt";
    QTest::newRow("create existing") << QStringList{"create", "@t.DB"} << failed << "exists";
    QTest::newRow("create") << QStringList{"create", "@new.DB"} << ok << "new.DB";
    QTest::newRow("check") << QStringList{"check", "@t.DB"} << ok << "usable word table, 1 word";
    QTest::newRow("check missing") << QStringList{"check", "@yok.DB"} << failed << "no such file";
    // With no output path the words go to standard output. TSV lines end in LF and CSV lines in CR
    // LF, as the next row shows.
    QTest::newRow("export tsv") << QStringList{"export", "@t.DB"} << ok
                                << "Kelime\tAnlam1\tAnlam2\nev\tyuva\t\n";
    QTest::newRow("export csv") << QStringList{"export", "--format", "csv", "@t.DB"} << ok
                                << "Kelime,Anlam1,Anlam2\r\nev,yuva,\r\n";
    QTest::newRow("upgrade, up to date")
        << QStringList{"upgrade", "@t.DB"} << ok << "already up to date, 1 word; nothing changed";
    QTest::newRow("upgrade missing")
        << QStringList{"upgrade", "@yok.DB"} << failed << "no such file";
    QTest::newRow("upgrade a non-table")
        << QStringList{"upgrade", "@good.txt"} << failed << "not a database";
    QTest::newRow("export missing") << QStringList{"export", "@yok.DB"} << failed << "yok.DB";
}

void TestTable::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, code);
    QFETCH(QString, says);
    tools::createWordFile(path("t.DB"));
    execSql(path("t.DB"), "INSERT INTO lekvor_tablo VALUES ('ev', 'yuva', '')");
    writeFile(path("good.tsv"), "kır\tova\nkir\tpislik\n");
    writeFile(path("good.txt"), "kır\tova\nkir\tpislik\n");
    writeFile(path("bad.tsv"), "kır\tova\nkir\n");
    // The names can be resolved only now, because the directory did not exist when the rows were
    // written.
    for (QString& arg : args) {
        if (arg.startsWith('@'))
            arg = path(arg.mid(1));
    }
    args.prepend("sarvelik-data");

    QBuffer out, err;
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    QCOMPARE(tools::runDataCommand(args, out, err), code);
    // The expected text may be on either stream, so both are searched together.
    const QString said = QString::fromUtf8(out.data() + err.data());
    QVERIFY2(said.contains(says), qPrintable(said));
    // A command that succeeds must leave the error stream empty, so a stray warning fails the test
    // even when the expected text is there.
    if (code == tools::Success)
        QVERIFY2(err.data().isEmpty(), err.data().constData());
}

void TestTable::standardStreams_data() {
    // "-" is standard input or output, and only a word list goes through it.
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("says");     // on standard output or error
    QTest::addColumn<QStringList>("rows"); // the table's afterwards

    const int ok = tools::Success, failed = tools::Failure, usage = tools::Usage;
    // The one word every row starts with, its second meaning empty. Rows that must leave the table
    // alone expect exactly this list afterwards.
    const QStringList before{"ev|yuva|"};
    // Without --format, standard input is read as TSV. The header line is recognised and not
    // counted as a word.
    QTest::newRow("import TSV") << QStringList{"import", "@t.DB", "-"}
                                << QByteArray("Kelime\tAnlam1\tAnlam2\nkır\tova\tdüz yer\n") << ok
                                << "1 word added, 2 in all"
                                << QStringList{"ev|yuva|", "kır|ova|düz yer"};
    QTest::newRow("import CSV") << QStringList{"import", "--format", "csv", "@t.DB", "-"}
                                << QByteArray("kır,\"ova, düz yer\"\r\n") << ok << "1 word added"
                                << QStringList{"ev|yuva|", "kır|ova, düz yer|"};
    QTest::newRow("import fault") << QStringList{"import", "@t.DB", "-"}
                                  << QByteArray("a\tb\nkır\n") << failed
                                  << "standard input:2: " << before;
    // The text itself gives this away as part of a dictionary made of several files, which one
    // stream cannot supply. It is therefore a usage error asking for a path, and not a fault on
    // some line.
    QTest::newRow("import a StarDict .ifo")
        << QStringList{"import", "@t.DB", "-"}
        << QByteArray("StarDict's dict ifo file\nversion=2.4.2\nwordcount=1\n") << usage
        << "path of its .ifo" << before;
    QTest::newRow("import a dictd .index")
        << QStringList{"import", "@t.DB", "-"} << QByteArray("00-database-info\tA\tB\nev\tB\tC\n")
        << usage << "path of its .index" << before;
    QTest::newRow("import, --codepage") << QStringList{"import", "--codepage", "1254", "@t.DB", "-"}
                                        << QByteArray() << usage << "--codepage" << before;
    QTest::newRow("export TSV") << QStringList{"export", "@t.DB", "-"} << QByteArray() << ok
                                << "Kelime\tAnlam1\tAnlam2\nev\tyuva\t\n"
                                << before;
    QTest::newRow("export CSV") << QStringList{"export", "--format", "csv", "@t.DB", "-"}
                                << QByteArray() << ok << "Kelime,Anlam1,Anlam2\r\nev,yuva,\r\n"
                                << before;
    QTest::newRow("export a dictionary")
        << QStringList{"export", "--name", "Ev", "@t.DB", "-"} << QByteArray() << usage
        << "standard output takes TSV or CSV" << before;
}

void TestTable::standardStreams() {
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QString, says);
    QFETCH(QStringList, rows);
    tools::createWordFile(path("t.DB"));
    execSql(path("t.DB"), "INSERT INTO lekvor_tablo VALUES ('ev', 'yuva', '')");
    for (QString& arg : args) {
        if (arg.startsWith('@'))
            arg = path(arg.mid(1));
    }
    args.prepend("sarvelik-data");
    // Run where a file named "-" would be made.
    const QString here = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_->path()));
    // Failed checks return from the function early, so a guard restores the directory on every way
    // out. Otherwise later tests would run inside a temporary directory that the next init
    // removes.
    auto back = qScopeGuard([&] { QDir::setCurrent(here); });

    // The buffer reads straight from input, which must stay alive and unchanged until the command
    // is done.
    QBuffer in(&input), out, err;
    in.open(QIODevice::ReadOnly);
    out.open(QIODevice::WriteOnly);
    err.open(QIODevice::WriteOnly);
    QCOMPARE(tools::runDataCommand(args, in, out, err), code);
    const QString said = QString::fromUtf8(out.data() + err.data());
    QVERIFY2(said.contains(says), qPrintable(said));
    // Compared after failures as well, to show that a refused or faulty import added nothing.
    QCOMPARE(storedRows(path("t.DB")), rows);
    QVERIFY(!QFile::exists(path("-")));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// after this because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_tools_table.moc"
