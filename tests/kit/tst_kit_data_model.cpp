// The dataset model: keeps the model contract and mirrors the dataset's rows
// and current record through every operation, with one-record changes as
// row insertions and removals rather than resets.
#include "kit_data_fixture.h"
#include "store/dataset.h"
#include "ui/kit/datasetmodel.h"
#include "ui/kit/datasource.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

class DataModel : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QString dir; // a fresh word table for each test

    // The model shows what the dataset holds, row for row.
    static void checkMirrors(const kit::DatasetModel& model, const store::Dataset& ds) {
        QCOMPARE(model.rowCount(), std::max(0, ds.recordCount()));
        QCOMPARE(model.currentRow(), ds.recNo());
        QCOMPARE(model.state(), ds.state());
        for (int r = 0; r < model.rowCount(); ++r) {
            for (int c = 0; c < model.columnCount(); ++c)
                QCOMPARE(model.index(r, c).data().toString(), ds.rowText(r, model.fields().at(c)));
        }
    }

private slots:
    void init() {
        static int n = 0;
        dir = root.filePath(QString::number(++n));
        datafix::makeTable(dir, {{"armut", "meyve", ""},
                                 {"elma", "meyve", "kırmızı"},
                                 {"kiraz", "meyve", ""},
                                 {"üzüm", "bağ", ""},
                                 {"çilek", "meyve", ""}});
    }

    void followsEveryOperation() {
        store::Table table("Table1");
        table.setDatabaseName(dir);
        kit::DataSource source;
        source.setDataSet(&table);
        kit::DatasetModel model;
        model.setFields({"Kelime", "Anlam1"});
        model.setDataSource(&source);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 2);

        const QList<std::pair<const char*, std::function<void()>>> steps = {
            {"open", [&] { table.open(); }},
            {"next", [&] { table.next(); }},
            {"last", [&] { table.last(); }},
            {"insert", [&] { table.insert(); }},
            {"cancel", [&] { table.cancel(); }},
            {"append", [&] { table.append(); }},
            {"type", [&] { table.setFieldText("Kelime", "ayva"); }},
            {"post", [&] { table.post(); }},
            {"edit", [&] { table.edit(); }},
            {"retype", [&] { table.setFieldText("Kelime", "zerdali"); }},
            {"post moved", [&] { table.post(); }},
            {"first", [&] { table.first(); }},
            {"delete", [&] { table.remove(); }},
            {"moveTo", [&] { table.moveTo(2); }},
            {"refresh", [&] { table.refresh(); }},
            {"close", [&] { table.close(); }},
            {"reopen", [&] { table.open(); }},
        };
        for (const auto& [name, step] : steps) {
            step();
            checkMirrors(model, table);
            if (QTest::currentTestFailed())
                QFAIL(name);
        }
    }

    // Over a long table the model shows a window of the records; it keeps
    // the model contract, shows the records from the window's start, and a
    // row held by a view stays on its record while records come and go
    // before it and the window moves.
    void windowFollowsEveryOperation() {
        const int count = kit::DatasetModel::kWholeRows + 50;
        datafix::makeTable(dir + "w", datafix::numberedWords(count));
        store::Table table("Table1");
        table.setDatabaseName(dir + "w");
        kit::DataSource source;
        source.setDataSet(&table);
        kit::DatasetModel model;
        model.setFields({"Kelime", "Anlam1"});
        model.setWindowRows(10);
        model.setDataSource(&source);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        table.open();
        QVERIFY(model.windowed());

        QPersistentModelIndex held;
        QString heldWord;
        auto hold = [&](int record) {
            held = model.index(model.rowOf(record), 0);
            heldWord = table.rowText(record, "Kelime");
        };
        const QList<std::pair<const char*, std::function<void()>>> steps = {
            {"move", [&] { model.moveWindow(500); }},
            {"hold", [&] { hold(505); }},
            {"insert before the held row",
             [&] {
                 table.moveTo(502);
                 table.insert();
             }},
            {"cancel", [&] { table.cancel(); }},
            {"delete before the held row",
             [&] {
                 table.moveTo(501);
                 table.remove();
             }},
            {"move by a few", [&] { model.moveWindow(503); }},
            {"grow", [&] { model.setWindowRows(20); }},
            {"shrink", [&] { model.setWindowRows(6); }},
            {"past the end", [&] { model.moveWindow(count * 2); }},
            {"append",
             [&] {
                 table.last();
                 table.append();
             }},
            {"type", [&] { table.setFieldText("Kelime", "zzz"); }},
            {"post", [&] { table.post(); }},
            {"delete the last", [&] { table.remove(); }},
            {"before the start", [&] { model.moveWindow(-3); }},
        };
        for (const auto& [name, step] : steps) {
            step();
            const int records = table.recordCount();
            QCOMPARE(model.records(), records);
            QVERIFY(model.rowCount() <= 20);
            QVERIFY(model.windowStart() >= 0 && model.windowStart() + model.rowCount() <= records);
            QCOMPARE(model.currentRow(), table.recNo());
            for (int r = 0; r < model.rowCount(); ++r)
                QCOMPARE(model.index(r, 0).data().toString(),
                         table.rowText(model.windowStart() + r, "Kelime"));
            if (held.isValid())
                QCOMPARE(held.data().toString(), heldWord);
            if (QTest::currentTestFailed())
                QFAIL(name);
        }
        QVERIFY(!held.isValid()); // moved out of the window at the end
    }

    // A new record, its drop and a deletion arrive as single rows, so a view
    // keeps its scroll position; only a new result resets.
    void oneRecordChangesAreRows() {
        store::Table table("Table1");
        table.setDatabaseName(dir);
        table.open();
        kit::DataSource source;
        source.setDataSet(&table);
        kit::DatasetModel model;
        model.setFields({"Kelime"});
        model.setDataSource(&source);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        table.moveTo(2);
        table.insert();
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(inserted.first().at(1).toInt(), 2);
        table.cancel();
        QCOMPARE(removed.size(), 1);
        QCOMPARE(removed.first().at(1).toInt(), 2);
        QCOMPARE(model.currentRow(), 2);

        table.last();
        table.append();
        QCOMPARE(inserted.last().at(1).toInt(), model.rowCount() - 1);
        table.cancel();
        QCOMPARE(removed.last().at(1).toInt(), model.rowCount());

        table.moveTo(1);
        table.remove();
        QCOMPARE(removed.size(), 3);
        QCOMPARE(removed.last().at(1).toInt(), 1);
        QCOMPARE(reset.size(), 0);
        checkMirrors(model, table);
    }

    void queryResults() {
        store::Query query("Query1");
        query.setDatabaseName(dir);
        query.setSql("SELECT rowid FROM lekvor_tablo WHERE lower(Anlam1) LIKE :p");
        query.setParam(":p", "meyve");
        kit::DataSource source;
        source.setDataSet(&query);
        kit::DatasetModel model;
        model.setFields({"Kelime", "Anlam1"});
        model.setDataSource(&source);
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        query.open();
        QCOMPARE(model.rowCount(), 4);
        checkMirrors(model, query);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        query.clearSql();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.currentRow(), -1);
    }
};

QTEST_MAIN(DataModel)
#include "tst_kit_data_model.moc"
