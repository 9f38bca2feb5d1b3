// The search view: statements and parameters, the two ways it keeps rows,
// and a fixed answer set while the entry view writes.

#include "fixture.h"
#include "store/dataset.h"
#include "store/search.h"

#include <QTest>

using namespace fixture;

namespace {

const QString K = QStringLiteral("Kelime");

QStringList column(const store::Dataset& ds, const QString& field) {
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.rowText(r, field);
    return out;
}

} // namespace

class TestQuery : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

    std::unique_ptr<store::Query> query(const QString& sql,
                                        const QList<QPair<QString, QString>>& params = {}) {
        auto q = std::make_unique<store::Query>(QStringLiteral("Query1"));
        q->setDatabaseName(tmp.path());
        q->setSql(sql);
        for (const auto& [name, value] : params)
            q->setParam(name, value);
        q->open();
        return q;
    }

private slots:
    void initTestCase() {
        makeTable(tmp.path(), {{"ev", "yuva", "konut"},
                               {"Elma", "meyve", ""},
                               {"o'nun", "onun", "iyelik"},
                               {"çay", "içecek", "akarsu"},
                               {{}, "adsız", ""}});
    }

    void emptyStatement() {
        auto q = query(QLatin1String(store::kEmptySearchSql));
        QVERIFY(q->active());
        QCOMPARE(q->recordCount(), 0);
        QCOMPARE(q->recNo(), -1);
        QCOMPARE(q->fieldNames(), QStringList({"Kelime", "Anlam1", "Anlam2"}));
        QCOMPARE(q->fieldSize(K), 40);
        QCOMPARE(q->fieldText(K), "");
    }

    // The same select kept by rowid or kept whole shows the same rows.
    void twoWaysOfKeepingRows_data() {
        QTest::addColumn<QString>("sql");
        const QString where = " WHERE lower(Kelime) LIKE :p ORDER BY " + store::orderBySql();
        QTest::newRow("rowid only") << "SELECT rowid FROM lekvor_tablo" + where;
        QTest::newRow("rowid and all") << "SELECT rowid, * FROM lekvor_tablo" + where;
        QTest::newRow("kept whole") << "SELECT * FROM lekvor_tablo" + where;
        QTest::newRow("kept whole, expression")
            << "SELECT Kelime, Anlam1, Anlam2 || '' AS Anlam2 FROM lekvor_tablo" + where;
    }
    void twoWaysOfKeepingRows() {
        QFETCH(QString, sql);
        auto q = query(sql, {{"p", "E%"}});
        QCOMPARE(q->fieldNames(), QStringList({"Kelime", "Anlam1", "Anlam2"}));
        QCOMPARE(column(*q, K), QStringList({"Elma", "ev"}));
        QCOMPARE(column(*q, "Anlam1"), QStringList({"meyve", "yuva"}));
        q->last();
        QCOMPARE(q->fieldText("Anlam2"), "konut");
        QVERIFY(q->locate(K, "EL"));
        QCOMPARE(q->recNo(), 0);
    }

    void parametersAreValuesNeverText() {
        auto q = query("SELECT rowid FROM lekvor_tablo WHERE Kelime LIKE :p", {{":p", "o'%"}});
        QCOMPARE(column(*q, K), QStringList{"o'nun"});
        auto r = query("SELECT rowid FROM lekvor_tablo WHERE Kelime = :p", {{"p", "x' OR 1=1 --"}});
        QCOMPARE(r->recordCount(), 0);
    }

    void readOnlyResult() {
        auto q = query("SELECT rowid FROM lekvor_tablo");
        QVERIFY(!q->canModify());
        QVERIFY_THROWS_EXCEPTION(store::DatasetError, q->edit());
        QVERIFY_THROWS_EXCEPTION(store::DatasetError, q->insert());
        QVERIFY_THROWS_EXCEPTION(store::DatasetError, q->remove());
    }

    void statementErrors_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("message");
        QTest::newRow("no statement") << ""
                                      << "Query1: No SQL statement available";
        QTest::newRow("syntax") << "SELEC * FROM lekvor_tablo"
                                << "near \"SELEC\": syntax error";
        QTest::newRow("not a select") << "DELETE FROM lekvor_tablo"
                                      << "the search view takes only a select statement";
        QTest::newRow("two statements") << "SELECT 1; DELETE FROM lekvor_tablo"
                                        << "only one SQL statement may be given";
    }
    void statementErrors() {
        QFETCH(QString, sql);
        QFETCH(QString, message);
        try {
            query(sql);
            QFAIL("no error");
        } catch (const store::Error& e) {
            QCOMPARE(e.message().section('\n', 0, 0), message);
        }
        QCOMPARE(Other(tableFile(tmp.path())).column("SELECT count(*) FROM lekvor_tablo"),
                 QStringList{"5"});
    }

    void replacingTheStatementCloses() {
        auto q = query("SELECT rowid FROM lekvor_tablo WHERE Kelime = :p", {{"p", "ev"}});
        q->setSql("SELECT rowid FROM lekvor_tablo WHERE Kelime = :p");
        QVERIFY(!q->active());
        q->open(); // the old binding went with the old statement
        QCOMPARE(q->recordCount(), 0);
        q->clearSql();
        QVERIFY(!q->active() && q->sql().isEmpty());
    }

    // What a search listed stays as it was while the entry view changes,
    // deletes and adds words; the next search shows the changes.
    void fixedAnswerSet() {
        QTemporaryDir dir;
        makeTable(dir.path(), wordsOf({"el", "elma", "ekmek", "su"}));
        store::Query q(QStringLiteral("Query1"));
        q.setDatabaseName(dir.path());
        store::setSearchStatement(q, store::searchStatement("e", store::ByWord));
        q.open(); // nothing read yet but the rowids
        QCOMPARE(q.recordCount(), 3);

        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(dir.path());
        t.open();
        QVERIFY(t.locate(K, "elma"));
        t.edit();
        t.setFieldText(K, "zeytin");
        t.setFieldText("Anlam1", "ağaç");
        t.post();
        QVERIFY(t.locate(K, "el"));
        t.remove();
        t.append();
        t.setFieldText(K, "erik");
        t.post();
        QVERIFY(t.locate(K, "ekmek"));
        t.edit();
        t.setFieldText("Anlam2", "yeni");
        t.post();

        QCOMPARE(q.recordCount(), 3);
        QCOMPARE(column(q, K), QStringList({"ekmek", "el", "elma"}));
        QCOMPARE(column(q, "Anlam1"), QStringList({"ekmek 1", "el 1", "elma 1"}));
        QCOMPARE(q.rowText(0, "Anlam2"), "ekmek 2");

        q.close();
        q.open();
        QCOMPARE(column(q, K), QStringList({"ekmek", "erik"}));
    }
};

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
