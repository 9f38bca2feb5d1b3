// Reads on worker threads: the table's count and the folded meanings they
// give equal the plain statement's, a commit by another program made while
// they read is not taken up as the file's state, and closing the file while
// one runs stops it.

#include "fixture.h"
#include "store/backgroundread.h"
#include "store/dataset.h"
#include "store/engine.h"
#include "store/search.h"
#include "store/searchplan.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace fixture;

namespace {

const QString K = QStringLiteral("Kelime");

QList<Word> numbered(int from, int to) {
    QList<Word> words;
    for (int i = from; i <= to; ++i)
        words.append({QStringLiteral("w%1").arg(i, 4, 10, QLatin1Char('0')),
                      QStringLiteral("anlam%1 ortak").arg(i),
                      i % 7 ? QStringLiteral("İkinci") : QStringLiteral("yedi katı")});
    return words;
}

QStringList listed(const store::Dataset& ds) {
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.rowText(r, K);
    return out;
}

QStringList answer(const QString& dir, const QString& text, store::SearchWay way) {
    store::Query q(QStringLiteral("Query1"));
    q.setDatabaseName(dir);
    store::setSearchStatement(q, store::searchStatement(text, store::ByMeaning), way);
    q.open();
    return listed(q);
}

// Until the meanings read ahead are taken up.
void readAheadToTheEnd(store::Database& db) {
    QElapsedTimer waited;
    waited.start();
    while (!db.searchCaches().readFoldedMeaningsAhead()) {
        QVERIFY(waited.elapsed() < 10000);
        QTest::qWait(5);
    }
}

// Lets the entry view's idle reading begin (and with it the count taken on a
// worker), then waits a while for the worker.
void idle() {
    QTest::qWait(900);
}

} // namespace

class TestBackground : public QObject {
    Q_OBJECT
private slots:
    // Parts split by rowid: gaps, rows far apart and a table of one row each
    // give the plain LIKE's answer when read on workers and joined.
    void meaningsReadInPartsEqualPlain() {
        const struct {
            const char* name;
            QString sql; // applied by another program before the read
        } cases[] = {
            {"dense", {}},
            {"a gap in the middle", "DELETE FROM lekvor_tablo WHERE rowid BETWEEN 60 AND 240"},
            {"rows far apart", "UPDATE lekvor_tablo SET rowid = rowid + 1000000 WHERE rowid > 150"},
            {"one row", "DELETE FROM lekvor_tablo WHERE rowid <> 77"},
            {"no row", "DELETE FROM lekvor_tablo"},
        };
        for (const auto& c : cases) {
            QTemporaryDir dir;
            makeTable(dir.path(), numbered(1, 300));
            if (!c.sql.isEmpty())
                Other(tableFile(dir.path())).exec(c.sql);
            const auto db = store::Database::open(dir.path());
            readAheadToTheEnd(*db);
            for (const QString& text :
                 QStringList{"anlam1", "ortak", "yedi", "w", "kinci", "anlam29"}) {
                QCOMPARE(answer(dir.path(), text, {store::SearchWay::Memory}),
                         answer(dir.path(), text, {store::SearchWay::Scan}));
            }
            QVERIFY2(db->searchCaches().foldedMeanings(), c.name);
        }
    }

    // With no view holding the directory's connection there is nothing to
    // keep a read in: none is begun, and no connection is left open. Once a
    // view holds it, the meanings are read into its caches.
    void readAheadKeptByAnOpenConnection() {
        QTemporaryDir dir;
        makeTable(dir.path(), numbered(1, 50));
        QVERIFY(!store::readAheadForMeaningSearch(dir.path()));
        QVERIFY(!store::Database::find(dir.path()));
        const auto db = store::Database::open(dir.path());
        QTRY_VERIFY(store::readAheadForMeaningSearch(dir.path()));
        QVERIFY(db->searchCaches().foldedMeanings());
    }

    // The count taken ahead is the plain count(*), and one taken before a
    // commit by another program is not shown as the file's count after it.
    void countTakenAheadIsTheFilesNow() {
        QTemporaryDir dir;
        makeTable(dir.path(), numbered(1, 400));
        Other other(tableFile(dir.path()));
        const auto plain = [&] {
            return other.column(QStringLiteral("SELECT count(*) FROM lekvor_tablo"))
                .value(0)
                .toInt();
        };
        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(dir.path());
        t.open();
        idle(); // counted by the worker before the commit below
        other.insert({"yeni", "yeni anlam", ""});
        other.exec(QStringLiteral("DELETE FROM lekvor_tablo WHERE rowid <= 10"));
        t.refresh();
        QCOMPARE(t.recordCount(), 391);
        QCOMPARE(t.recordCount(), plain());

        other.exec(QStringLiteral("DELETE FROM lekvor_tablo WHERE rowid > 300"));
        store::Table again(QStringLiteral("Table1"));
        again.setDatabaseName(dir.path());
        again.open();
        idle();
        QCOMPARE(again.recordCount(), plain());
    }

    // An order read ahead is the statement's, and one read before another
    // program's commit is dropped, not kept.
    void orderReadAheadIsTheFilesNow() {
        QTemporaryDir dir;
        makeTable(dir.path(), numbered(1, 300));
        Other other(tableFile(dir.path()));
        const auto db = store::Database::open(dir.path());
        store::SearchCaches& caches = db->searchCaches();
        const QString sql =
            QStringLiteral("SELECT rowid FROM lekvor_tablo ORDER BY Anlam2, Kelime DESC");
        const auto plain = [&] {
            QList<qint64> ids;
            for (const QString& id : other.column(sql))
                ids << id.toLongLong();
            return ids;
        };
        const auto asList = [](const std::shared_ptr<const std::vector<qint64>>& ids) {
            return ids ? QList<qint64>(ids->begin(), ids->end()) : QList<qint64>();
        };

        caches.readRowidsAhead(sql);
        QTest::qWait(300); // read by now
        other.insert({"w0000", "", "İkinci"});
        QVERIFY(!caches.keptRowidsIfCurrent(sql));
        caches.readRowidsAhead(sql);
        QCOMPARE(asList(caches.keptRowidsIfCurrent(sql)), plain());
        other.exec(QStringLiteral("DELETE FROM lekvor_tablo WHERE rowid % 3 = 0"));
        caches.readRowidsAhead(sql);
        QCOMPARE(asList(caches.keptRowids(sql)), plain());
    }

    // The facility's own rule: a commit made while the worker reads moves the
    // main connection's data version away from the one the read began in.
    void commitDuringReadMovesTheStamp() {
        QTemporaryDir dir;
        makeTable(dir.path(), numbered(1, 50));
        const auto db = store::Database::open(dir.path());
        std::atomic<bool> go{false};
        qint64 counted = -1;
        store::BackgroundRead read(*db, [&](store::Connection& worker) {
            while (!go)
                std::this_thread::yield();
            store::Statement st =
                worker.prepare(QStringLiteral("SELECT count(*) FROM lekvor_tablo"));
            counted = st.step() ? st.int64(0) : -1;
        });
        const qint64 before = read.stamp().version;
        QCOMPARE(before, db->dataVersion());
        Other(tableFile(dir.path())).insert({"sonra", "", ""});
        go = true;
        QVERIFY(read.wait());
        QCOMPARE(counted, 51); // read after the commit, so not the state it began in
        QVERIFY(db->dataVersion() != before);
    }

    // Closing the file, or dropping the read, while a read runs stops it
    // at once; the engine's failure of a job is kept.
    void closingWhileReadingIsClean() {
        QTemporaryDir dir;
        makeTable(dir.path(), numbered(1, 20));
        const QString endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT "
                                               "x + 1 FROM c) SELECT count(*) FROM c");
        const auto job = [endless](store::Connection& worker) {
            store::Statement st = worker.prepare(endless);
            st.step();
        };
        {
            auto db = store::Database::open(dir.path());
            store::BackgroundRead read(*db, job);
            QTest::qWait(50);
            db.reset(); // the file closes
            QVERIFY(!read.wait());
        }
        {
            const auto db = store::Database::open(dir.path());
            const auto read = std::make_unique<store::BackgroundRead>(*db, job);
            QVERIFY(!read->finished());
        } // dropped before it began or while it runs
        {
            const auto db = store::Database::open(dir.path());
            store::BackgroundRead read(*db, [](store::Connection& worker) {
                worker.prepare(QStringLiteral("SELECT absent FROM lekvor_tablo")).step();
            });
            QVERIFY(!read.wait());
            QVERIFY2(read.error().contains(QLatin1String("no such column: absent")),
                     qPrintable(read.error()));
        }
        {
            // The meanings read ahead, then the file closed at once.
            QTemporaryDir big;
            makeTable(big.path(), numbered(1, 3000));
            auto db = store::Database::open(big.path());
            QVERIFY(!db->searchCaches().readFoldedMeaningsAhead());
            db.reset();
        }
    }
};

QTEST_GUILESS_MAIN(TestBackground)
#include "tst_background.moc"
