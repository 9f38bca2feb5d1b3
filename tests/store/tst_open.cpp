// Opening the views and what the engine refuses: missing or broken files,
// a missing table or index, a read-only file, another program's locks and
// changes, and a closed dataset.

#include "fixture.h"
#include "store/dataset.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/search.h"
#include "tablebuilder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace fixture;
using store::State;

class TestOpen : public QObject {
    Q_OBJECT

    static QString openQuery(const QString& dir) {
        store::Query q(QStringLiteral("Query1"));
        q.setDatabaseName(dir);
        q.setSql(QLatin1String(store::kEmptySearchSql));
        const QString f = failure([&] { q.open(); });
        if (q.active() == (f != QLatin1String("no error")))
            return QStringLiteral("wrong state after: ") + f;
        return f;
    }
    static QString openTable(const QString& dir) {
        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(dir);
        const QString f = failure([&] { t.open(); });
        if (t.active() == (f != QLatin1String("no error")))
            return QStringLiteral("wrong state after: ") + f;
        return f;
    }

private slots:
    void openFailures_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("queryResult"); // first line, or "no error"
        QTest::addColumn<QString>("tableResult");
        QTest::newRow("no data directory") << "nodir"
                                           << "error: unable to open database file"
                                           << "error: unable to open database file";
        QTest::newRow("no table file") << "nofile"
                                       << "error: unable to open database file"
                                       << "error: unable to open database file";
        QTest::newRow("not a database") << "garbage"
                                        << "error: file is not a database"
                                        << "error: file is not a database";
        QTest::newRow("no word table") << "notable"
                                       << "error: no such table: lekvor_tablo"
                                       << "error: no such table: lekvor_tablo";
        QTest::newRow("no index: only the entry view fails") << "noindex"
                                                             << "no error"
                                                             << "error: no such index: sirala";
        QTest::newRow("shell-made file") << "shell"
                                         << "no error"
                                         << "no error";
    }
    void openFailures() {
        QFETCH(QString, setup);
        QFETCH(QString, queryResult);
        QFETCH(QString, tableResult);
        QTemporaryDir tmp;
        const QString dir = setup == QLatin1String("nodir") ? tmp.filePath("Data") : tmp.path();
        if (setup == QLatin1String("garbage")) {
            QFile f(tableFile(dir));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (setup == QLatin1String("notable")) {
            Other(tableFile(dir)).exec(QStringLiteral("CREATE TABLE words (Kelime TEXT)"));
        } else if (setup == QLatin1String("noindex")) {
            makeTable(dir, wordsOf({"ev"}), Index::None);
        } else if (setup == QLatin1String("shell")) {
            makeTable(dir, wordsOf({"ev"}), Index::Shell);
        }

        for (const auto& [got, want] :
             {std::pair{openQuery(dir), queryResult}, std::pair{openTable(dir), tableResult}}) {
            QCOMPARE(got.section(QLatin1Char('\n'), 0, 0), want);
            // Engine errors name the file on the next line.
            if (want != QLatin1String("no error"))
                QCOMPARE(got.section(QLatin1Char('\n'), 1),
                         "File: " + QDir::toNativeSeparators(tableFile(dir)));
        }
        // The program never makes a table file of its own.
        if (setup == QLatin1String("nofile") || setup == QLatin1String("nodir"))
            QVERIFY(!QFile::exists(tableFile(dir)));
    }

    // The previous program's table under our name: both views say how to
    // convert it, naming the directory to give the command.
    void oldFormatTableNamesTheConversion() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("Eski Data"));
        QVERIFY(QDir().mkdir(dir));
        oldtabletest::TableSpec layout;
        layout.fields = {{"Kelime", oldtabletest::kAlpha, 40}, {"Anlam1", oldtabletest::kMemo, 30}};
        layout.records = {{"ev", "yuva"}};
        oldtabletest::writeTable(oldtabletest::buildTable(layout), dir,
                                 QStringLiteral("lekvor_tablo"));
        const QString expected =
            QStringLiteral("error: The word table is in the old format of the previous dictionary "
                           "program, which this program cannot read. Convert it once with: "
                           "sarvelik-data migrate \"%1\"\nFile: %2")
                .arg(QDir::toNativeSeparators(dir), QDir::toNativeSeparators(tableFile(dir)));
        QCOMPARE(openQuery(dir), expected);
        QCOMPARE(openTable(dir), expected);
    }

    // A file whose indexes an earlier version made: both views name the
    // command that makes them again, which leaves every word as it was.
    void earlierIndexesNameTheUpgrade() {
        QTemporaryDir tmp;
        const QString dir = tmp.filePath(QStringLiteral("Bir Data"));
        QVERIFY(QDir().mkdir(dir));
        makeTable(dir, {{"kâğıt", "yazı kâğıdı", "KÂĞIT"}, {"kağıt", "", ""}, {"hala", "hâlâ", ""}},
                  Index::Earlier);
        const auto rows = [&] {
            return Other(tableFile(dir))
                .column("SELECT rowid || '|' || Kelime || '|' || Anlam1 || '|' || Anlam2 FROM "
                        "lekvor_tablo ORDER BY rowid");
        };
        const QStringList before = rows();
        const QString expected =
            QStringLiteral("error: The word table was made by an earlier version of this program: "
                           "its indexes must be made again before it can be used (the words stay "
                           "as they are). Bring it up to date once with: sarvelik-data upgrade "
                           "\"%1\"\nFile: %1")
                .arg(QDir::toNativeSeparators(tableFile(dir)));
        QCOMPARE(openQuery(dir), expected);
        QCOMPARE(openTable(dir), expected);

        {
            Other o(tableFile(dir));
            QVERIFY(store::needsIndexUpgrade(o.db()));
            QCOMPARE(store::upgradeIndexes(o.db()), QStringList({"sirala", "lekvor_anlam"}));
            QVERIFY(store::hasSortKeyIndex(o.db()));
            QVERIFY(store::hasMeaningIndex(o.db()));
            QCOMPARE(store::upgradeIndexes(o.db()), QStringList());
        }
        QCOMPARE(rows(), before);
        QCOMPARE(openTable(dir), QStringLiteral("no error"));
        // The new meaning index, filled from the rows.
        store::Query q(QStringLiteral("Query1"));
        q.setDatabaseName(dir);
        store::setSearchStatement(q,
                                  store::searchStatement(QStringLiteral("kağıd"), store::ByMeaning),
                                  {store::SearchWay::Index, store::SearchWay::ChooseOrder});
        q.open();
        QCOMPARE(q.recordCount(), 1);
        QCOMPARE(q.fieldText(QStringLiteral("Kelime")), QStringLiteral("kâğıt"));
    }

    // A meaning index filled from many rows is left merged whole, with the
    // engine's own merge settings for later writes: left mid-merge, one
    // write in 64 would go on with the merge for a few hundred pages.
    void meaningIndexFilledWhole() {
        Other o(QStringLiteral(":memory:"));
        o.exec(store::createTableSql());
        o.exec(QStringLiteral("BEGIN"));
        // Some megabytes of distinct trigrams: the index writes its
        // pending terms out many times while it fills.
        for (int i = 0; i < 20000; ++i) {
            QString meaning;
            for (int k = 0; k < 12; ++k)
                meaning += QStringLiteral("söz%1ek%2 ").arg(i * 31 + k * 7919).arg(k);
            o.insert({QStringLiteral("kelime%1").arg(i), meaning, QStringLiteral("%1").arg(i)});
        }
        store::createMeaningIndex(o.db());
        o.exec(QStringLiteral("COMMIT"));

        // The index's structure record: a 4-byte cookie, then the number of
        // levels and of segments as varints (both small here).
        const QByteArray structure = QByteArray::fromHex(
            o.column("SELECT hex(block) FROM lekvor_anlam_data WHERE id = 10").value(0).toLatin1());
        QVERIFY(structure.size() > 6);
        QCOMPARE(int(structure.at(5)), 1);
        QCOMPARE(o.column("SELECT k || '=' || v FROM lekvor_anlam_config WHERE k IN "
                          "('automerge', 'crisismerge') ORDER BY k"),
                 QStringList({"automerge=4", "crisismerge=16"}));
        // Every row LIKE finds, the index names (by its text's trigrams).
        const QString like = "SELECT count(*) FROM lekvor_tablo WHERE Anlam1 LIKE '%ek7 söz1%'";
        QCOMPARE(o.column(like + " AND rowid IN (SELECT rowid FROM lekvor_anlam WHERE "
                                 "lekvor_anlam MATCH '\"ek7\" \"k7 \" \"7 s\" \" sö\" "
                                 "\"söz\" \"öz1\"')"),
                 o.column(like));
        QVERIFY(o.column(like).value(0).toInt() > 100);
    }

    // A schema that cannot be read is an error, never a file without its
    // indexes: taken for one, it would be searched without them or have
    // them made again over it.
    void unreadableSchemaIsAnError() {
        QTemporaryDir tmp;
        const QString file = tmp.filePath(QStringLiteral("lekvor_tablo.DB"));
        QFile garbage(file);
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        Other o(file);
        const std::function<bool(sqlite3*)> questions[] = {
            store::hasSortKeyIndex, store::hasMeaningIndex, store::needsIndexUpgrade};
        for (const auto& ask : questions) {
            QString message;
            try {
                ask(o.db());
            } catch (const store::Error& e) {
                message = e.message();
            }
            QCOMPARE(message, QStringLiteral("file is not a database"));
        }
    }

    // Only our own earlier indexes: a plain sirala made by hand, or an index
    // half gone, is no earlier version's.
    void whatCountsAsEarlier() {
        Other o(QStringLiteral(":memory:"));
        o.exec(store::createTableSql());
        o.exec(QStringLiteral("CREATE INDEX sirala ON lekvor_tablo (Kelime COLLATE NOCASE)"));
        QVERIFY(!store::needsIndexUpgrade(o.db()));
        const QStringList earlier = store::earlierIndexesSql();
        o.exec(QStringLiteral("DROP INDEX sirala"));
        o.exec(earlier[0]);
        QVERIFY(store::hasEarlierSortKeyIndex(o.db()));
        o.exec(QStringLiteral("DROP INDEX sirala"));
        o.exec(store::createIndexSql());
        QVERIFY(!store::needsIndexUpgrade(o.db()));
        for (int i = 1; i < earlier.size(); ++i)
            o.exec(earlier[i]);
        QVERIFY(store::hasEarlierMeaningIndex(o.db()));
        QVERIFY(!store::hasMeaningIndex(o.db()));
        o.exec(QStringLiteral("DROP TRIGGER lekvor_anlam_sil"));
        QVERIFY(!store::needsIndexUpgrade(o.db()));
    }

    void bothViewsShareOneConnection() {
        QTemporaryDir tmp;
        makeTable(tmp.path(), wordsOf({"ev"}));
        auto a = store::Database::open(tmp.path());
        auto b = store::Database::open(tmp.path() + "/./");
        QCOMPARE(a.get(), b.get());
        const store::Database* before = a.get();
        a.reset();
        b.reset();
        // Let go by all: closed; the next open is a new connection.
        auto c = store::Database::open(tmp.path());
        QVERIFY(c && c.get() != before);
    }

    void closedDatasetRefusesEveryOperation() {
        store::Table t(QStringLiteral("Table1"));
        const QString closed =
            QStringLiteral("dataset: Table1: Cannot perform this operation on a closed dataset");
        const QList<std::pair<const char*, std::function<void()>>> ops = {
            {"locate", [&] { t.locate(QStringLiteral("Kelime"), QStringLiteral("ev")); }},
            {"first", [&] { t.first(); }},
            {"next", [&] { t.next(); }},
            {"moveTo", [&] { t.moveTo(3); }},
            {"fieldText", [&] { t.fieldText(QStringLiteral("Kelime")); }},
            {"rowText", [&] { t.rowText(0, QStringLiteral("Kelime")); }},
            {"edit", [&] { t.edit(); }},
            {"insert", [&] { t.insert(); }},
            {"post", [&] { t.post(); }},
            {"remove", [&] { t.remove(); }},
            {"refresh", [&] { t.refresh(); }},
            {"setFieldText",
             [&] { t.setFieldText(QStringLiteral("Kelime"), QStringLiteral("x")); }},
        };
        for (const auto& [what, op] : ops)
            QVERIFY2(failure(op) == closed, what);
        // The questions the controls ask while drawing answer instead.
        QCOMPARE(t.state(), State::Inactive);
        QCOMPARE(t.recordCount(), 0);
        QCOMPARE(t.recNo(), -1);
        QVERIFY(t.bof() && t.eof() && !t.canModify() && !t.modified());
        QCOMPARE(t.fieldSize(QStringLiteral("Kelime")), 0);
    }

    void readOnlyFileOpensReadOnly() {
        QTemporaryDir tmp;
        makeTable(tmp.path(), wordsOf({"ev", "su"}));
        QVERIFY(QFile::setPermissions(tableFile(tmp.path()),
                                      QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        WithoutFileOverride asUser;
        if (QFile f(tableFile(tmp.path())); f.open(QIODevice::ReadWrite))
            QSKIP("this process can write a read-only file");

        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(tmp.path());
        t.open();
        QVERIFY(t.readOnly());
        QVERIFY(!t.canModify());
        QCOMPARE(t.recordCount(), 2);
        QVERIFY(t.locate(QStringLiteral("Kelime"), QStringLiteral("S")));
        QCOMPARE(t.fieldText(QStringLiteral("Kelime")), "su");
        for (const auto& op : std::initializer_list<std::function<void()>>{
                 [&] { t.edit(); }, [&] { t.insert(); }, [&] { t.append(); }, [&] { t.remove(); }})
            QCOMPARE(failure(op), "dataset: Table1: Cannot modify a read-only dataset");
        QCOMPARE(t.state(), State::Browse);
    }

    // Another program holds a lock: the wait is short, and the message says
    // plainly what happened.
    void busyWhileAnotherProgramWrites() {
        QTemporaryDir tmp;
        makeTable(tmp.path(), wordsOf({"ev", "su"}));
        Other other(tableFile(tmp.path()));

        // Reading is refused while the other program commits (exclusive lock).
        other.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        QElapsedTimer clock;
        clock.start();
        const QString opened = openTable(tmp.path());
        QVERIFY2(clock.elapsed() < 10 * store::kBusyTimeoutMs, "no endless wait");
        QVERIFY2(
            opened.startsWith(QLatin1String("busy: database is locked\nThe word table is busy")),
            qPrintable(opened));
        other.exec(QStringLiteral("ROLLBACK"));

        // Writing is refused while it holds a write transaction.
        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(tmp.path());
        t.open();
        t.edit();
        t.setFieldText(QStringLiteral("Anlam1"), QStringLiteral("yeni"));
        other.exec(QStringLiteral("BEGIN IMMEDIATE"));
        QVERIFY(failure([&] { t.post(); }).startsWith(QLatin1String("busy: ")));
        QCOMPARE(t.state(), State::Edit);
        QCOMPARE(t.fieldText(QStringLiteral("Anlam1")), "yeni");
        other.exec(QStringLiteral("ROLLBACK"));
        t.post();
        QCOMPARE(other.column(QStringLiteral("SELECT Anlam1 FROM lekvor_tablo WHERE Kelime='ev'")),
                 QStringList{"yeni"});
    }

    // A program that ignores the record locks (the stock sqlite3 shell)
    // changes or deletes the record while it is edited: post finds out.
    void changedOrDeletedByAnotherProgram_data() {
        QTest::addColumn<QString>("otherChange");
        QTest::newRow("changed") << "UPDATE lekvor_tablo SET Anlam1 = 'başka' WHERE Kelime = 'ev'";
        QTest::newRow("deleted") << "DELETE FROM lekvor_tablo WHERE Kelime = 'ev'";
    }
    void changedOrDeletedByAnotherProgram() {
        QFETCH(QString, otherChange);
        QTemporaryDir tmp;
        makeTable(tmp.path(), wordsOf({"ev", "su"}));
        Other other(tableFile(tmp.path()));
        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(tmp.path());
        t.open();
        t.edit();
        t.setFieldText(QStringLiteral("Anlam1"), QStringLiteral("benim"));
        other.exec(otherChange);

        const QString f = failure([&] { t.post(); });
        QVERIFY2(f.startsWith(QLatin1String(
                     "conflict: Another program changed or deleted the word since it was read.")),
                 qPrintable(f));
        QCOMPARE(t.state(), State::Edit);
        QCOMPARE(t.fieldText(QStringLiteral("Anlam1")), "benim");
        QVERIFY(!other.column(QStringLiteral("SELECT Anlam1 FROM lekvor_tablo")).contains("benim"));

        // Cancel shows what is stored now: a deleted word leaves the view,
        // never to stay as a blank row.
        t.cancel();
        QCOMPARE(t.state(), State::Browse);
        if (otherChange.startsWith(QLatin1String("UPDATE"))) {
            QCOMPARE(t.fieldText(QStringLiteral("Anlam1")), "başka");
        } else {
            QCOMPARE(t.recordCount(), 1);
            QCOMPARE(t.fieldText(QStringLiteral("Kelime")), "su");
        }
    }

    void editOrDeleteOfARecordAlreadyGone() {
        QTemporaryDir tmp;
        makeTable(tmp.path(), wordsOf({"ev", "su", "taş"}));
        Other other(tableFile(tmp.path()));
        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(tmp.path());
        t.open();
        other.exec(QStringLiteral("DELETE FROM lekvor_tablo WHERE Kelime IN ('ev', 'su')"));

        t.remove(); // ev: already gone, no error
        QCOMPARE(t.recordCount(), 2);
        QCOMPARE(t.recNo(), 0);
        // The edit of su is refused at its start, and the view is read
        // again: no row stands where a deleted word was.
        QCOMPARE(failure([&] { t.edit(); }), "conflict: Another program deleted the word.\nFile: " +
                                                 QDir::toNativeSeparators(tableFile(tmp.path())));
        QCOMPARE(t.state(), State::Browse);
        QCOMPARE(t.recordCount(), 1);
        QCOMPARE(t.fieldText(QStringLiteral("Kelime")), "taş");
    }
};

QTEST_GUILESS_MAIN(TestOpen)
#include "tst_open.moc"
