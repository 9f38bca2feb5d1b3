// The search statements: the key range finds exactly what a plain LIKE over
// every word finds, the engine uses our index for it, and both kinds of file
// list in the Turkish order.

#include "fixture.h"
#include "store/dataset.h"
#include "store/search.h"

#include <QTest>

using namespace fixture;

namespace {

const QString K = QStringLiteral("Kelime");

const QStringList kWords = {
    "a",        "ab",         "Abla",  "ABC",
    "az",       "âlem",       "Âdem",  "alem",
    "ılık",     "Irmak",      "ıh",    "hız",
    "h",        "iğne",       "İnek",  "isim",
    "İstanbul", "is",         "îmân",  "çam",
    "Cam",      "cami",       "ÇAY",   "c",
    "a%e",      "ağaç",       "aile",  "ae",
    "e_l",      "el",         "eal",   "o'nun",
    "o",        "\"alıntı\"", "şeker", "ŞEKER",
    "Su",       "üzüm",       "ÜZÜM",  "uzun",
    "kûr",      "kür",        "kur",   QString(QChar(0x212A)) + "elvin",
    "kelvin",   "École",      "école", "émail",
    " ara",     "1a",         "%",     "_x",
    "",
};

QStringList listed(const store::Dataset& ds) {
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.rowText(r, K);
    return out;
}

// The rows a statement gives, through the search view.
QStringList run(const QString& dir, const store::SearchStatement& s) {
    store::Query q(QStringLiteral("Query1"));
    q.setDatabaseName(dir);
    store::setSearchStatement(q, s);
    q.open();
    return listed(q);
}

QStringList plan(const QString& file, const QString& sql) {
    Other o(file);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(o.db(), ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st,
                           nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(o.db()));
    QStringList out;
    while (sqlite3_step(st) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3)));
    sqlite3_finalize(st);
    return out;
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT

    QTemporaryDir ours, shell;

private slots:
    void initTestCase() {
        QList<Word> words = wordsOf(kWords);
        words[3].anlam2 = "ikinci anlamda İZ"; // ABC
        words.append({QVariant(), "adsız", "ı"});
        makeTable(ours.path(), words, Index::Ours);
        makeTable(shell.path(), words, Index::Shell);
    }

    // The range narrows the candidates; the LIKE rule alone decides.
    void fastPathEqualsPlainLike_data() {
        QTest::addColumn<QString>("text");
        for (const char* text :
             {"a", "ab", "AB",  "ı",   "i", "I",  "İ",  "İs", "is", "ıl", "ir", "h", "ç",
              "Ç", "c",  "a%e", "e_l", "_", "%",  "o'", "\"", "ŞE", "şe", "é",  "É", "k",
              "K", "kû", "kü",  "ku",  "â", "âl", "î",  " a", "1",  "zz", "",   "*"})
            QTest::newRow(text) << QString::fromUtf8(text);
    }
    void fastPathEqualsPlainLike() {
        QFETCH(QString, text);
        const QString order = " ORDER BY " + store::orderBySql();
        for (const QString& dir : {ours.path(), shell.path()}) {
            const bool all = text == "*";
            const store::SearchStatement plainWord = {
                "SELECT rowid FROM lekvor_tablo" +
                    (all ? QString() : " WHERE lower(Kelime) LIKE :p") + order,
                {{":p", text + "%"}}};
            const store::SearchStatement plainMeaning = {
                "SELECT rowid FROM lekvor_tablo" +
                    (all ? QString() : " WHERE lower(Anlam1) LIKE :x OR lower(Anlam2) LIKE :x") +
                    order,
                {{":x", "%" + text + "%"}}};
            const QStringList word = run(dir, store::searchStatement(text, store::ByWord));
            QCOMPARE(word, run(dir, plainWord));
            QCOMPARE(run(dir, store::searchStatement(text, store::ByMeaning)),
                     run(dir, plainMeaning));
        }
    }

    // So that the comparison above does not agree on a wrong answer.
    void someAnswers() {
        const auto word = [&](const QString& text) {
            return run(ours.path(), store::searchStatement(text, store::ByWord));
        };
        QCOMPARE(word("is"), QStringList({"is", "isim", "İstanbul"}));
        QCOMPARE(word("ı"),
                 QStringList({"ıh", "ılık", "Irmak", "iğne", "İnek", "is", "isim", "İstanbul"}));
        QCOMPARE(word("c"), QStringList({"c", "Cam", "cami"}));
        QCOMPARE(word("Ç"), QStringList({"çam", "ÇAY"}));
        QCOMPARE(word("k"),
                 QStringList({"kelvin", QString(QChar(0x212A)) + "elvin", "kur", "kür", "kûr"}));
        QCOMPARE(word("a%e"), QStringList({"a%e", "ae", "aile", "alem"}));
        QCOMPARE(word("e_l"), QStringList({"e_l", "eal"}));
        // "hız 1" holds ız, the nameless word's "adsız" too; ABC's second meaning İZ.
        QCOMPARE(run(ours.path(), store::searchStatement("İz", store::ByMeaning)),
                 QStringList({"", "ABC", "hız"}));
    }

    void ourIndexServesOrderAndRange() {
        const QString file = tableFile(ours.path());
        const QString byOrder = "SELECT rowid FROM lekvor_tablo ORDER BY " + store::orderBySql();
        QCOMPARE(plan(file, byOrder), QStringList{"SCAN lekvor_tablo USING COVERING INDEX sirala"});
        for (const char* text : {"ab", "is", "ça"}) {
            const QStringList p =
                plan(file, store::searchStatement(QString::fromUtf8(text), store::ByWord).sql);
            QCOMPARE(p.size(), 1); // no sorting step
            QVERIFY2(p[0].startsWith("SEARCH lekvor_tablo USING COVERING INDEX sirala (<expr>>? "
                                     "AND <expr><?)"),
                     qPrintable(p[0]));
        }
    }

    void turkishOrderInBothKindsOfFile() {
        const QStringList expected = {
            "",    "",     "'a",   "1",    "abla",  "ağaç",  "Âlem", "bal",   "Cam", "cam",
            "çam", "dal",  "hız",  "ılık", "Irmak", "iğne",  "İnek", "jilet", "kur", "kür",
            "kûr", "ocak", "Ödev", "pul",  "su",    "Şeker", "uzun", "üzüm",  "zil"};
        QList<Word> words = wordsOf(expected.mid(1));
        words.insert(7, {QVariant(), "", ""}); // a NULL word lists first, blank
        std::reverse(words.begin(), words.end());
        for (Index index : {Index::Ours, Index::Shell}) {
            QTemporaryDir dir;
            makeTable(dir.path(), words, index);
            store::Table t(QStringLiteral("Table1"));
            t.setDatabaseName(dir.path());
            t.open();
            QCOMPARE(listed(t), expected);
            QCOMPARE(run(dir.path(), store::searchStatement("*", store::ByWord)), expected);
        }
    }
};

QTEST_GUILESS_MAIN(TestSearch)
#include "tst_search.moc"
