#include "tools/wordformat.h"

#include <QtTest>

using tools::Format;

namespace {

// Each record as "LINE:field|field|field", a malformed one as "LINE:!".
QStringList readAll(const QByteArray& text, Format format) {
    QStringList out;
    tools::WordReader reader(text, format);
    tools::SourceRecord record;
    while (reader.next(record)) {
        if (!record.error.isEmpty()) {
            out << QStringLiteral("%1:!").arg(record.line);
            continue;
        }
        QStringList fields;
        for (const QByteArray& f : record.fields)
            fields << QString::fromUtf8(f);
        out << QStringLiteral("%1:%2").arg(record.line).arg(fields.join(QLatin1Char('|')));
    }
    return out;
}

} // namespace

class TestFormat : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void reading_data();
    void reading();
    void formatByExtension();
};

void TestFormat::roundTrip_data() {
    QTest::addColumn<QStringList>("fields");
    const QList<QStringList> records = {
        {"ev", "İnsanların içinde oturduğu yapı.", "Evimiz okula yakın."},
        {"ılık", "1. Ne sıcak ne soğuk.\n2. Yumuşak, tatlı.", ""},
        {"Çanakkale", "Anlam\tiçinde sekme", "satır sonu\r\nve CR\r"},
        {"san'at", "\"tırnaklı\" söz, virgüllü", "ters \\ eğik \\n çizgi\\"},
        {" baştaki ve sondaki boşluk ", ",", "\""},
        {"şğüöçıİâîû", "", ""},
    };
    for (const QStringList& r : records) {
        QTest::addRow("tsv %s", qPrintable(r[0])) << r;
        QTest::addRow("csv %s", qPrintable(r[0])) << r;
    }
}

void TestFormat::roundTrip() {
    QFETCH(QStringList, fields);
    const Format format =
        QByteArray(QTest::currentDataTag()).startsWith("tsv") ? Format::Tsv : Format::Csv;
    const QByteArray a = fields[0].toUtf8(), b = fields[1].toUtf8(), c = fields[2].toUtf8();
    QByteArray text = tools::headerLine(format);
    tools::appendRecord(text, format, {a, b, c});
    tools::appendRecord(text, format, {a, b, c});

    tools::WordReader reader(text, format);
    tools::SourceRecord record;
    for (int i = 0; i < 2; ++i) {
        QVERIFY(reader.next(record));
        QCOMPARE(record.error, QString());
        QCOMPARE(record.fields.size(), size_t(3));
        QCOMPARE(record.fields[0], a);
        QCOMPARE(record.fields[1], b);
        QCOMPARE(record.fields[2], c);
    }
    QVERIFY(!reader.next(record));
}

void TestFormat::reading_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("records");
    const int tsv = int(Format::Tsv), csv = int(Format::Csv);

    QTest::newRow("tsv header, bom, crlf, blank lines, two fields")
        << tsv
        << QByteArray("\xEF\xBB\xBFkelime\tANLAM1\tAnlam2\r\nev\tyuva\r\n\r\n\nkır\tova\tçayır\n")
        << QStringList{"2:ev|yuva", "5:kır|ova|çayır"};
    QTest::newRow("tsv header without Anlam2 is still a header")
        << tsv << QByteArray("Kelime\tAnlam1\nev\tyuva") << QStringList{"2:ev|yuva"};
    QTest::newRow("tsv header-like line later is a word")
        << tsv << QByteArray("ev\tyuva\nKelime\tAnlam1\tAnlam2\n")
        << QStringList{"1:ev|yuva", "2:Kelime|Anlam1|Anlam2"};
    QTest::newRow("tsv empty fields kept")
        << tsv << QByteArray("ev\t\t\n") << QStringList{"1:ev||"};
    QTest::newRow("tsv faults, reading goes on")
        << tsv
        << QByteArray("ev\tbir \\x iki\n"
                      "ev\tsonda\\\n"
                      "ev\ta\tb\tc\n"
                      "yalnız\n"
                      "kır\tova\n")
        << QStringList{"1:!", "2:!", "3:!", "4:!", "5:kır|ova"};
    QTest::newRow("tsv a faulty first line is no header")
        << tsv << QByteArray("Kelime\tAnlam1\tAnlam2\tfazla\nev\tyuva\n")
        << QStringList{"1:!", "2:ev|yuva"};

    QTest::newRow("csv quoted line breaks move the line count")
        << csv
        << QByteArray("Kelime,Anlam1,Anlam2\r\n"
                      "göz,\"1. Görme organı.\r\n2. Çekmece.\",\"a \"\"b\"\" c\"\r\n"
                      "el,\"x,y\",\n"
                      "\n"
                      "dil,\"\",\"\"\n")
        << QStringList{"2:göz|1. Görme organı.\r\n2. Çekmece.|a \"b\" c", "4:el|x,y|", "6:dil||"};
    QTest::newRow("csv faults, reading goes on")
        << csv
        << QByteArray("ev,\"yuva\"x,\n"
                      "ev,yu\"va,\n"
                      "ev,a,b,c\n"
                      "\"\"\n"
                      "kır,\"ova\nçayır\"\n"
                      "ok,a,b\n")
        << QStringList{"1:!", "2:!", "3:!", "4:!", "5:kır|ova\nçayır", "7:ok|a|b"};
    QTest::newRow("csv unterminated quote: line where it opened, then the end")
        << csv << QByteArray("ev,yuva\nkır,\"ova\n\nçayır\nil,şehir\n")
        << QStringList{"1:ev|yuva", "2:!"};
    QTest::newRow("csv fault after a multi-line record")
        << csv << QByteArray("a,\"1\n2\n3\",x\nb,c,d,e\n") << QStringList{"1:a|1\n2\n3|x", "4:!"};
    QTest::newRow("csv no line end at the end")
        << csv << QByteArray("ev,yuva") << QStringList{"1:ev|yuva"};
}

void TestFormat::reading() {
    QFETCH(int, format);
    QFETCH(QByteArray, text);
    QFETCH(QStringList, records);
    QCOMPARE(readAll(text, Format(format)), records);
}

void TestFormat::formatByExtension() {
    QVERIFY(tools::formatByExtension("a/b/sozluk.TSV") == Format::Tsv);
    QVERIFY(tools::formatByExtension("sozluk.csv") == Format::Csv);
    QVERIFY(!tools::formatByExtension("sozluk.txt"));
    QVERIFY(!tools::formatByExtension("csv"));
}

QTEST_GUILESS_MAIN(TestFormat)
#include "tst_tools_format.moc"
