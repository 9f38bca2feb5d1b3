#include "fixture.h"
#include "tools/bakcommand.h"

#include <QBuffer>
#include <QtTest>

namespace {

struct Run {
    int status;
    QByteArray out;
    QByteArray err;
};

Run run(const QString& table, const QByteArrayList& args, const QByteArray& input = {}) {
    QByteArray inBytes = input;
    QBuffer in(&inBytes);
    in.open(QIODevice::ReadOnly);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    QBuffer err;
    err.open(QIODevice::WriteOnly);
    const int status =
        tools::runBakCommand(QByteArrayList{"sarvelik-bak"} + args, in, out, err, table);
    return {status, out.data(), err.data()};
}

} // namespace

class CommandTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        table_ = fixture::makeLookupTable(dir_);
    }

    void jsonLines() {
        const Run r = run(table_, {"--json", "kitabı", "zzqqxx", "sisli"});
        QCOMPARE(r.status, 1);
        const QList<QByteArray> lines = r.out.split('\n');
        QCOMPARE(lines.size(), 4);
        QCOMPARE(
            lines[0],
            QByteArray("{\"input\": \"kitabı\", \"entries\": [{\"headword\": \"kitap\", \"how\": "
                       "\"form\", \"meanings\": [\"meaning of kitap\", \"example: kitap\"]}]}"));
        QCOMPARE(lines[1], QByteArray("{\"input\": \"zzqqxx\", \"entries\": []}"));
        // Each line stands alone as JSON, entries best first.
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(lines[2], &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonArray entries = doc.object().value(QStringLiteral("entries")).toArray();
        QCOMPARE(entries.size(), 2);
        QCOMPARE(entries[0].toObject().value(QStringLiteral("how")).toString(),
                 QStringLiteral("exact"));
        QCOMPARE(entries[1].toObject().value(QStringLiteral("headword")).toString(),
                 QStringLiteral("şişli"));
        QCOMPARE(entries[1].toObject().value(QStringLiteral("how")).toString(),
                 QStringLiteral("ascii"));
        QCOMPARE(lines[3], QByteArray());
    }

    void textAsDictPrintsIt() {
        const Run r = run(table_, {"ağacını", "kitqp"});
        QCOMPARE(r.status, 1); // a suggestion is not a find
        QCOMPARE(QString::fromUtf8(r.out), QStringLiteral("ağacını\n"
                                                          "  ağaç  [form: ağacını → ağaç]\n"
                                                          "      meaning of ağaç\n"
                                                          "      example: ağaç\n"
                                                          "\n"
                                                          "kitqp\n"
                                                          "  kitap  [suggestion: kitqp → kitap]\n"
                                                          "      meaning of kitap\n"
                                                          "      example: kitap\n"));
        QVERIFY(r.err.isEmpty() || r.err.contains("hunspell"));
    }

    void statuses_data() {
        QTest::addColumn<QByteArrayList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("lines"); // of JSON on standard output
        QTest::newRow("all found")
            << QByteArrayList{"--json", "kitap", "agac"} << QByteArray() << 0 << 2;
        QTest::newRow("one not found")
            << QByteArrayList{"--json", "kitap", "..."} << QByteArray() << 1 << 2;
        QTest::newRow("empty word") << QByteArrayList{"--json", ""} << QByteArray() << 1 << 1;
        QTest::newRow("standard input")
            << QByteArrayList{"--json"} << QByteArray("kitap\r\nevlerimizden\n") << 0 << 2;
        QTest::newRow("empty input") << QByteArrayList{"--json"} << QByteArray() << 0 << 0;
        QTest::newRow("empty line") << QByteArrayList{"--json"} << QByteArray("\n") << 1 << 1;
        QTest::newRow("last line unended")
            << QByteArrayList{"--json"} << QByteArray("kitap\nev") << 0 << 2;
        QTest::newRow("not UTF-8")
            << QByteArrayList{"--json", "kitap", "\xff\xfekitap"} << QByteArray() << 1 << 2;
        QTest::newRow("not UTF-8 line")
            << QByteArrayList{"--json"} << QByteArray("a\xc3(\n") << 1 << 1;
        QTest::newRow("10 kB") << QByteArrayList{"--json", QByteArray(10240, 'k')} << QByteArray()
                               << 1 << 1;
        QTest::newRow("control characters")
            << QByteArrayList{"--json", "\x01\x1b[2J"} << QByteArray() << 1 << 1;
        QTest::newRow("word like an option")
            << QByteArrayList{"--json", "--", "-kitap"} << QByteArray() << 0 << 1;
        QTest::newRow("unknown option")
            << QByteArrayList{"--jsn", "kitap"} << QByteArray() << 2 << 0;
        QTest::newRow("--file without FILE")
            << QByteArrayList{"kitap", "--file"} << QByteArray() << 2 << 0;
    }
    void statuses() {
        QFETCH(QByteArrayList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(int, lines);
        const Run r = run(table_, args, input);
        QCOMPARE(r.status, status);
        QCOMPARE(r.out.count('\n'), lines);
        for (const QByteArray& line : r.out.split('\n')) {
            if (line.isEmpty())
                continue;
            QJsonParseError error{};
            QJsonDocument::fromJson(line, &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
        }
        if (status == 2)
            QVERIFY(r.err.contains("Usage: sarvelik-bak"));
        if (args.contains("\xff\xfekitap"))
            QVERIFY(r.err.contains("word 2 is not UTF-8 text"));
    }

    void unusableTable() {
        QTemporaryDir empty;
        const QString missing = empty.filePath(QStringLiteral("lekvor_tablo.DB"));
        Run r = run(missing, {"kitap"});
        QCOMPARE(r.status, 2);
        QVERIFY(r.err.contains("No word table at"));
        QVERIFY(r.out.isEmpty());
        // --file names another table, which the default need not be.
        r = run(missing, {"--file", table_.toUtf8(), "kitap"});
        QCOMPARE(r.status, 0);
        QFile damaged(empty.filePath(QStringLiteral("damaged.DB")));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(QByteArray(4096, '\x07'));
        damaged.close();
        r = run(table_, {"--file", damaged.fileName().toUtf8(), "kitap"});
        QCOMPARE(r.status, 2);
        QVERIFY2(r.err.contains("not a database"), r.err.constData());
    }

private:
    QTemporaryDir dir_;
    QString table_;
};

QTEST_GUILESS_MAIN(CommandTest)
#include "tst_command.moc"
