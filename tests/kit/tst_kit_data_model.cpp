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
