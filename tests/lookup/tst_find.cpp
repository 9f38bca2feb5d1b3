#include "fixture.h"
#include "lookup/lookup.h"
#include "store/connection.h"
#include "store/error.h"
#include "store/schema.h"
#include "support/wordtable.h"

#include <QFile>
#include <QtTest>

using lookup::How;
Q_DECLARE_METATYPE(lookup::How)

class FindTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        table_ = fixture::makeLookupTable(dir_);
    }

    void firstEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("headword");
        QTest::addColumn<How>("how");
        const auto row = [](const char* text, const char* headword, How how) {
            QTest::newRow(text) << QString::fromUtf8(text) << QString::fromUtf8(headword) << how;
        };
        row("kitap", "kitap", How::Exact);
        row("KİTAP", "kitap", How::Exact);
        row("kağıt", "kâğıt", How::Exact);
        row("İstanbul'da", "İstanbul", How::Exact);
        row("Ankara’ya", "Ankara", How::Exact);
        row("«kitap»,", "kitap", How::Exact);
        row("ne zaman?", "ne zaman", How::Exact);
        // Dictionary forms, consonant mutation undone.
        row("kitabı", "kitap", How::Form);
        row("kitaplarımı", "kitap", How::Form);
        row("ağacını", "ağaç", How::Form);
        row("rengi", "renk", How::Form);
        row("evlerimizden", "ev", How::Form);
        row("gidiyorum", "gitmek", How::Form);
        row("geldim", "gelmek", How::Form);
        row("okuyorum", "okumak", How::Form);
        row("kullanılır", "kullanmak", How::Form);
        // Typed without Turkish letters, alone and with a form.
        row("agac", "ağaç", How::Ascii);
        row("ogretmen", "öğretmen", How::Ascii);
        row("agaci", "ağaç", How::Ascii);
        row("kopegi", "köpek", How::Ascii);
        row("ISTANBUL", "İstanbul", How::Ascii);
        // Nothing near enough but one letter off.
        row("kitqp", "kitap", How::Suggestion);
        row("ogretmne", "öğretmen", How::Suggestion);
    }
    void firstEntry() {
        QFETCH(QString, text);
        QFETCH(QString, headword);
        QFETCH(How, how);
        lookup::Lookup look(table_);
        const lookup::Result r = look.find(text);
        QVERIFY2(!r.entries.isEmpty(), qPrintable(text));
        QCOMPARE(r.entries.front().headword, headword);
        QCOMPARE(lookup::howName(r.entries.front().how), lookup::howName(how));
        QCOMPARE(r.foundSomething(), how != How::Suggestion);
        QCOMPARE(r.input, text);
    }

    void wordAsTypedComesBeforeItsTwin() {
        lookup::Lookup look(table_);
        const lookup::Result r = look.find(QStringLiteral("sisli"));
        QCOMPARE(r.entries.size(), 2);
        QCOMPARE(r.entries[0].headword, QStringLiteral("sisli"));
        QCOMPARE(r.entries[0].how, How::Exact);
        QCOMPARE(r.entries[1].headword, QStringLiteral("şişli"));
        QCOMPARE(r.entries[1].how, How::Ascii);
        QCOMPARE(r.entries[1].found, QStringLiteral("sisli → şişli"));
        QCOMPARE(r.entries[1].meaning1, QStringLiteral("meaning of şişli"));
        QCOMPARE(r.entries[1].meaning2, QStringLiteral("example: şişli"));
        // Typed with Turkish letters, it is not looked for without them.
        const lookup::Result typed = look.find(QStringLiteral("şişli"));
        QCOMPARE(typed.entries.size(), 1);
    }

    void formSaysWhatWasLookedUp() {
        lookup::Lookup look(table_);
        const lookup::Result r = look.find(QStringLiteral("Ağacını"));
        QCOMPARE(r.entries.front().found, QStringLiteral("ağacını → ağaç"));
    }

    void findsNothing_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("blanks") << QStringLiteral("  \t ");
        QTest::newRow("punctuation") << QStringLiteral("!!! ... ?");
        QTest::newRow("control characters") << QStringLiteral("\x01\x02\x1b[0m");
        QTest::newRow("unknown") << QStringLiteral("zzqqxx");
        QTest::newRow("digits") << QStringLiteral("12345");
        QTest::newRow("longer than any headword") << QString(200, QLatin1Char('a'));
        QTest::newRow("broken text") << QString::fromUtf8("\xff\xfe\xc3");
        // A short word's neighbours are too many to mean anything.
        QTest::newRow("short") << QStringLiteral("xu");
    }
    void findsNothing() {
        QFETCH(QString, text);
        lookup::Lookup look(table_);
        const lookup::Result r = look.find(text);
        QVERIFY2(r.entries.isEmpty(),
                 qPrintable(r.entries.isEmpty() ? QString() : r.entries.front().headword));
        QVERIFY(!r.foundSomething());
    }

    void longTextIsCut() {
        lookup::Lookup look(table_);
        QString text;
        while (text.size() < 10240)
            text += QStringLiteral("kitabı ağacını ");
        const lookup::Result r = look.find(text);
        QVERIFY(r.shortened);
        QCOMPARE(r.entries.size(), 2); // each headword once
    }

    // Resident, suggestions are filtered by the headwords read once; they must
    // be the ones the one-shot look-up gives, and a headword added by another
    // program afterwards must still be suggested.
    void residentSuggestsTheSame() {
        QTemporaryDir dir;
        const QString table = fixture::makeLookupTable(dir);
        lookup::Lookup oneShot(table);
        lookup::Lookup resident(table);
        resident.setMorphologyDirectory(dir.filePath(QStringLiteral("no-hunspell")));
        resident.loadMorphology();
        const auto headwords = [](const lookup::Result& r) {
            QStringList out;
            for (const lookup::Entry& e : r.entries)
                out.append(e.headword + QLatin1Char(' ') + lookup::howName(e.how));
            return out;
        };
        for (const char* text : {"kitqp", "ogretmne", "agaj", "kopk", "istanbulx", "sislii"}) {
            const QString t = QString::fromUtf8(text);
            QCOMPARE(headwords(resident.find(t)), headwords(oneShot.find(t)));
        }
        {
            store::Connection db(table);
            db.exec(QStringLiteral("INSERT INTO %1 (Kelime, Anlam1, Anlam2) VALUES ('kalem', "
                                   "'pen', '')")
                        .arg(QLatin1String(store::kTableName)));
        }
        QCOMPARE(headwords(resident.find(QStringLiteral("kalen"))),
                 QStringList{QStringLiteral("kalem suggestion")});
    }

    void worksWithoutHunspell() {
        lookup::Lookup look(table_);
        look.setMorphologyDirectory(dir_.filePath(QStringLiteral("no-hunspell")));
        QVERIFY(look.missingMorphology().contains(QStringLiteral("hunspell-tr")));
        look.loadMorphology();
        QCOMPARE(look.find(QStringLiteral("kitabı")).entries.front().headword,
                 QStringLiteral("kitap"));
        QCOMPARE(look.find(QStringLiteral("agac")).entries.front().headword,
                 QStringLiteral("ağaç"));
    }

    void unusableTable_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing"
                                 << "unable to open";
        QTest::newRow("not a database") << "garbage"
                                        << "not a database";
        QTest::newRow("no word table") << "empty"
                                       << "no such table";
        QTest::newRow("earlier version") << "earlier"
                                         << "sarvelik-data upgrade";
    }
    void unusableTable() {
        QFETCH(QString, what);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString file = support::tableFile(dir.path());
        if (what == QLatin1String("garbage")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(4096, 'x'));
        } else if (what == QLatin1String("empty")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (what == QLatin1String("earlier")) {
            support::makeWordTable(file, {{QStringLiteral("kitap"), QStringLiteral("book"), {}}},
                                   support::Layout::Earlier);
        }
        try {
            lookup::Lookup look(file);
            QFAIL("opened");
        } catch (const store::Error& e) {
            QVERIFY2(e.message().contains(message), qPrintable(e.message()));
        }
        QVERIFY(what != QLatin1String("missing") || !QFile::exists(file));
    }

private:
    QTemporaryDir dir_;
    QString table_;
};

QTEST_GUILESS_MAIN(FindTest)
#include "tst_find.moc"
