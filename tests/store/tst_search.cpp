// The search statements: the key range finds exactly what a plain LIKE over
// every word finds, the engine uses our index for it, and both kinds of file
// list in the Turkish order.

#include "fixture.h"
#include "store/dataset.h"
#include "store/engine.h"
#include "store/search.h"
#include "store/searchplan.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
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
    "kâğıt",    "kağıt",      "hâlâ",  "hala",
    "KÂR",      "kar",        "Îman",  "",
};

// Meanings for the meaning search: I/ı/İ, Turkish capitals, wildcards and
// quotes inside the meanings, NULL-free but empty ones.
const QList<Word> kMeanings = {
    {"yıl", "Yılın İLK günü", "ISPARTA'dan \"gül\""},
    {"yüzde", "100% doğru_değil", "a_b%c"},
    {"şık", "ŞIK GİYİMLİ", "şıklık"},
    {"ılgın", "IĞDIR'da yetişir", ""},
    {"kadeh", QString(QChar(0x212A)) + "ADEH dolusu", "çAY ÇOK İyi"},
    {"üstü", "ÜSTÜNDE Ö harfi", "ÛZERİ"},
    {"école", "ÉCOLE fransızca", "Ölçü ölçüsü"},
    // A NUL (a word file can bring one in) ends a text for the tokenizer and
    // for NOCASE.
    {"nul", QStringLiteral("önce") + QChar(0) + "sonra", "kâğıt"},
    {QStringLiteral("qb") + QChar(0) + "cdefgh", "x", "y"},
    {"dükkân", "Dükkan ÖNÜ", "HİKÂYE kitabı, RÜZGAR"},
};

QStringList listed(const store::Dataset& ds) {
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.rowText(r, K);
    return out;
}

// The rows a statement gives, through the search view.
QStringList run(const QString& dir, const store::SearchStatement& s, store::SearchWay way = {}) {
    store::Query q(QStringLiteral("Query1"));
    q.setDatabaseName(dir);
    store::setSearchStatement(q, s, way);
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

    QTemporaryDir ours, shell, written;

private slots:
    void initTestCase() {
        QList<Word> words = wordsOf(kWords);
        words[3].anlam2 = "ikinci anlamda İZ"; // ABC
        words.append({QVariant(), "adsız", "ı"});
        words += kMeanings;
        makeTable(ours.path(), words, Index::Ours);
        makeTable(shell.path(), words, Index::Shell);
        // Our file, then changed by the stock shell: the meaning index must
        // follow through its triggers alone.
        makeTable(written.path(), words, Index::Ours);
        const QString sqlite = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
        if (sqlite.isEmpty())
            QSKIP("no sqlite3 shell");
        QProcess shellRun;
        shellRun.start(sqlite, {tableFile(written.path())});
        shellRun.write("INSERT INTO lekvor_tablo VALUES ('yeni', 'Işıklı İSTASYON', 'Kırk');\n"
                       "UPDATE lekvor_tablo SET Anlam1 = 'DEĞİŞTİ ılık' WHERE Kelime = 'is';\n"
                       "UPDATE lekvor_tablo SET Anlam2 = NULL WHERE Kelime = 'yıl';\n"
                       "UPDATE lekvor_tablo SET rowid = 1000 WHERE Kelime = 'şık';\n"
                       "DELETE FROM lekvor_tablo WHERE Kelime IN ('İstanbul', 'ılgın');\n"
                       "UPDATE lekvor_tablo SET Kelime = 'Yüzde' WHERE Kelime = 'yüzde';\n");
        shellRun.closeWriteChannel();
        QVERIFY(shellRun.waitForFinished());
        QCOMPARE(shellRun.exitCode(), 0);
        QCOMPARE(shellRun.readAllStandardError(), QByteArray());
        Other o(tableFile(written.path()));
        o.exec("INSERT INTO lekvor_anlam (lekvor_anlam) VALUES ('integrity-check')");
    }

    // The range narrows the candidates; the LIKE rule alone decides.
    void fastPathEqualsPlainLike_data() {
        QTest::addColumn<QString>("text");
        for (const char* text :
             {"a",  "ab", "AB", "ı", "i",   "I",   "İ",  "İs", "is",  "ıl", "ir",
              "h",  "ç",  "Ç",  "c", "a%e", "e_l", "_",  "%",  "o'",  "\"", "ŞE",
              "şe", "é",  "É",  "k", "K",   "kû",  "kü", "ku", "â",   "âl", "î",
              " a", "1",  "zz", "",  "*",   "Â",   "Î",  "Û",  "kağ", "hâ", "Îm"})
            QTest::newRow(text) << QString::fromUtf8(text);
        // Meaning texts: pieces of three and more go through the index.
        for (const char* text :
             {"yılın",    "YILIN", "yilin", "ılk",   "ilk",   "İLK",    "ispart", "ıspart", "a'd",
              "\"gü",     "l\"",   "0% d",  "u_d",   "a_b",   "b%c",    "%c",     "şık",    "ŞIK",
              "şik",      "GİYİM", "giyim", "ığdır", "IĞDIR", "kadeh",  "KADEH",  "ÇAY ",   "çay ç",
              "ÇOK",      "üstün", "ÜSTÜN", "ö h",   "ûzeri", "ÛZER",   "école",  "ÉCOLE",  "colé",
              "ölçü",     "ÖLÇÜ",  "ık",    "gü%ü",  "y__",   "a_ _a",  "__%__",  "ta'",    "1 2",
              "istasyon", "ışık",  "kırk",  "DEĞİŞ", "ILIK",  "dükkan", "hİkÂye", "rüzgâr"})
            QTest::newRow(text) << QString::fromUtf8(text);
        QTest::newRow("kelvin") << QString(QChar(0x212A)) + "ade";
        QTest::newRow("NUL after") << QStringLiteral("sonra");
        QTest::newRow("NUL after 2") << QStringLiteral("kâğı");
        QTest::newRow("NUL in") << QStringLiteral("qb") + QChar(0) + "c";
        QTest::newRow("NUL in 2") << QStringLiteral("önce") + QChar(0) + "so";
    }
    void fastPathEqualsPlainLike() {
        QFETCH(QString, text);
        const QString order = " ORDER BY " + store::orderBySql();
        for (const QString& dir : {ours.path(), shell.path(), written.path()}) {
            // One connection for all the runs below, as the entry view keeps it.
            const auto held = store::Database::open(dir);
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
            // Every way of finding and of ordering the answer.
            const QStringList meaning = run(dir, plainMeaning);
            for (const auto find : {store::SearchWay::ChooseFind, store::SearchWay::Scan,
                                    store::SearchWay::Index, store::SearchWay::Memory}) {
                for (const auto sorting : {store::SearchWay::ChooseOrder, store::SearchWay::Sort,
                                           store::SearchWay::Walk}) {
                    QCOMPARE(
                        run(dir, store::searchStatement(text, store::ByMeaning), {find, sorting}),
                        meaning);
                }
            }
        }
    }

    // "*" and the walk of a large meaning answer keep the table's order
    // between searches: every write, ours or another program's, must show.
    void keptOrderFollowsEveryWrite() {
        QTemporaryDir dir;
        makeTable(dir.path(), wordsOf({"b", "d", "f"}));
        store::Query q(QStringLiteral("Query1"));
        q.setDatabaseName(dir.path());
        const auto all = [&] {
            store::setSearchStatement(q, store::searchStatement("*", store::ByWord));
            q.open();
            return listed(q);
        };
        const auto walked = [&] {
            store::setSearchStatement(q, store::searchStatement("", store::ByMeaning),
                                      {store::SearchWay::ChooseFind, store::SearchWay::Walk});
            q.open();
            return listed(q);
        };
        QCOMPARE(all(), QStringList({"b", "d", "f"}));
        Other(tableFile(dir.path())).insert({"c", "", ""});
        QCOMPARE(all(), QStringList({"b", "c", "d", "f"}));
        QCOMPARE(walked(), QStringList({"b", "c", "d", "f"}));

        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(dir.path());
        t.open();
        QVERIFY(t.locate(K, QStringLiteral("b")));
        t.edit();
        t.setFieldText(K, QStringLiteral("e"));
        t.post();
        QCOMPARE(walked(), QStringList({"c", "d", "e", "f"}));
        QCOMPARE(all(), QStringList({"c", "d", "e", "f"}));
        Other(tableFile(dir.path())).exec("DELETE FROM lekvor_tablo WHERE Kelime = 'd'");
        QCOMPARE(all(), QStringList({"c", "e", "f"}));
    }

    // The meanings held in memory follow our own writes row by row and
    // another program's by reading them again; each answer is the plain
    // LIKE's.
    void heldMeaningsFollowEveryWrite() {
        QTemporaryDir dir;
        makeTable(dir.path(), {{"b", "Işık yılı", "bir"}, {"d", "dört", ""}, {"f", "Fış", "İris"}});
        store::Query q(QStringLiteral("Query1"));
        q.setDatabaseName(dir.path());
        const auto held = [&](const QString& text) {
            store::setSearchStatement(q, store::searchStatement(text, store::ByMeaning),
                                      {store::SearchWay::Memory, store::SearchWay::ChooseOrder});
            q.open();
            const QStringList found = listed(q);
            const QStringList plain =
                run(dir.path(), {"SELECT rowid FROM lekvor_tablo WHERE lower(Anlam1) LIKE :x OR "
                                 "lower(Anlam2) LIKE :x ORDER BY " +
                                     store::orderBySql(),
                                 {{":x", "%" + text + "%"}}});
            if (found != plain)
                qWarning() << text << found << plain;
            return found;
        };
        QCOMPARE(held("ış"), QStringList({"b", "f"}));
        QCOMPARE(held("ir"), QStringList({"b", "f"}));
        QVERIFY(store::Database::open(dir.path())->searchCaches().foldedMeanings());

        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(dir.path());
        t.open();
        QVERIFY(t.locate(K, QStringLiteral("d")));
        t.edit();
        t.setFieldText(QStringLiteral("Anlam2"), QStringLiteral("IŞIL"));
        t.post();
        QCOMPARE(held("ış"), QStringList({"b", "d", "f"}));
        t.append();
        t.setFieldText(K, QStringLiteral("a"));
        t.setFieldText(QStringLiteral("Anlam1"), QStringLiteral("kırış"));
        t.post();
        QCOMPARE(held("ış"), QStringList({"a", "b", "d", "f"}));
        QVERIFY(t.locate(K, QStringLiteral("b")));
        t.remove();
        QCOMPARE(held("ış"), QStringList({"a", "d", "f"}));
        QCOMPARE(held("ir"), QStringList({"a", "f"}));
        QVERIFY(t.locate(K, QStringLiteral("a")));
        t.edit();
        t.setFieldText(QStringLiteral("Anlam1"), QStringLiteral("kiraz"));
        t.post();
        QCOMPARE(held("ış"), QStringList({"d", "f"}));
        QCOMPARE(held("ir"), QStringList({"a", "f"}));
        Other(tableFile(dir.path()))
            .exec("UPDATE lekvor_tablo SET Anlam1 = 'sır' WHERE Kelime = 'f'");
        QCOMPARE(held("ış"), QStringList({"d"}));
        QCOMPARE(held("ır"), QStringList({"a", "f"}));
    }

    // Meanings read ahead on worker threads, with our own writes and another
    // program's commit made while they may still be reading: what is taken
    // up is the file as it now is.
    void meaningsReadAheadFollowWrites() {
        QTemporaryDir dir;
        QList<Word> words;
        for (int i = 1; i <= 300; ++i)
            words.append({QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0')),
                          QStringLiteral("anlam%1 ortak").arg(i), QStringLiteral("İkinci")});
        makeTable(dir.path(), words);
        const auto db = store::Database::open(dir.path());
        const auto answer = [&](const QString& text, store::SearchWay way) {
            store::Query q(QStringLiteral("Query1"));
            q.setDatabaseName(dir.path());
            store::setSearchStatement(q, store::searchStatement(text, store::ByMeaning), way);
            q.open();
            return listed(q);
        };
        const auto write = [&](const QString& word, const QString& anlam1) {
            store::Table t(QStringLiteral("Table1"));
            t.setDatabaseName(dir.path());
            t.open();
            QVERIFY(t.locate(K, word));
            t.edit();
            t.setFieldText(QStringLiteral("Anlam1"), anlam1);
            t.post();
        };

        QVERIFY(!db->searchCaches().readFoldedMeaningsAhead());
        write("w010", "değişti yakın");
        write("w250", "değişti uzak");
        db->searchCaches().readFoldedMeaningsAhead();
        Other(tableFile(dir.path()))
            .exec("UPDATE lekvor_tablo SET Anlam2 = 'başkası' WHERE Kelime = 'w005'");
        db->searchCaches().readFoldedMeaningsAhead();
        write("w020", "değişti sonra");
        QElapsedTimer waited;
        waited.start();
        while (!db->searchCaches().readFoldedMeaningsAhead())
            QVERIFY(waited.elapsed() < 10000);

        for (const QString& text :
             QStringList{"değişti", "anlam10", "anlam25", "başka", "ortak", "ikinci"}) {
            const QStringList plain = answer(text, {store::SearchWay::Scan});
            QCOMPARE(answer(text, {store::SearchWay::Memory}), plain);
        }
        QCOMPARE(answer("değişti", {store::SearchWay::Memory}),
                 QStringList({"w010", "w020", "w250"}));
        QCOMPARE(answer("başka", {store::SearchWay::Memory}), QStringList({"w005"}));
        QVERIFY(db->searchCaches().foldedMeanings());
    }

    // So that the comparison above does not agree on a wrong answer.
    void someAnswers() {
        const auto word = [&](const QString& text) {
            return run(ours.path(), store::searchStatement(text, store::ByWord));
        };
        QCOMPARE(word("is"), QStringList({"is", "isim", "İstanbul"}));
        // î is i too, and so ı.
        const QStringList anyI = {"ıh",   "ılgın", "ılık", "Irmak", "iğne",    "Îman",
                                  "îmân", "İnek",  "is",   "isim",  "İstanbul"};
        QCOMPARE(word("ı"), anyI);
        QCOMPARE(word("Î"), anyI);
        QCOMPARE(word("c"), QStringList({"c", "Cam", "cami"}));
        QCOMPARE(word("Ç"), QStringList({"çam", "ÇAY"}));
        QCOMPARE(word("k"), QStringList({"kadeh", "kağıt", "kâğıt", "KÂR", "kar", "kelvin",
                                         QString(QChar(0x212A)) + "elvin", "kur", "kûr", "kür"}));
        QCOMPARE(word("kağıt"), QStringList({"kağıt", "kâğıt"}));
        QCOMPARE(word("hala"), QStringList({"hala", "hâlâ"}));
        // The word itself orders words of one key: A to Z before the rest.
        QCOMPARE(word("kâr"), QStringList({"KÂR", "kar"}));
        QCOMPARE(word("Âl"), QStringList({"alem", "âlem"}));
        QCOMPARE(word("a%e"), QStringList({"a%e", "Âdem", "ae", "aile", "alem", "âlem"}));
        QCOMPARE(word("e_l"), QStringList({"e_l", "eal"}));
        // "hız 1" holds ız, the nameless word's "adsız" too, "fransızca" too; ABC's second meaning
        // İZ.
        QCOMPARE(run(ours.path(), store::searchStatement("İz", store::ByMeaning)),
                 QStringList({"", "ABC", "hız", "école"}));
        const auto meaning = [&](const QString& dir, const QString& text) {
            return run(dir, store::searchStatement(text, store::ByMeaning));
        };
        QCOMPARE(meaning(ours.path(), "ıspart"), QStringList({"yıl"}));
        QCOMPARE(meaning(ours.path(), "0% d"), QStringList({"yüzde"}));
        QCOMPARE(meaning(ours.path(), "ade"), QStringList({"Âdem", "kadeh"}));
        QCOMPARE(meaning(ours.path(), "ölçü"), QStringList({"école"}));
        QCOMPARE(meaning(ours.path(), "dükkân"), QStringList({"dükkân"}));
        QCOMPARE(meaning(ours.path(), "hikaye"), QStringList({"dükkân"}));
        QCOMPARE(meaning(ours.path(), "rüzgâr"), QStringList({"dükkân"}));
        QCOMPARE(meaning(written.path(), "ıspart"), QStringList());
        QCOMPARE(meaning(written.path(), "İstasyon"), QStringList({"yeni"}));
        QCOMPARE(meaning(written.path(), "şık"), QStringList({"şık", "yeni"}));
        QCOMPARE(meaning(written.path(), "ılık"), QStringList({"ılık", "is"}));
        // The index itself, as the shell's writes left it (a search of a small
        // table may prefer the scan).
        Other o(tableFile(written.path()));
        const auto candidates = [&](const QString& match) {
            return o.column("SELECT k.Kelime FROM lekvor_anlam JOIN lekvor_tablo k ON k.rowid = "
                            "lekvor_anlam.rowid WHERE lekvor_anlam MATCH ?1 ORDER BY 1",
                            {match});
        };
        QCOMPARE(candidates("\"isp\" AND \"art\""), QStringList());
        QCOMPARE(candidates("\"ist\" AND \"syo\""), QStringList({"yeni"}));
        QCOMPARE(candidates("\"şik\""), QStringList({"yeni", "şık"}));
        QCOMPARE(candidates("\"ğiş\""), QStringList({"is"}));
        QCOMPARE(candidates("\"iğd\""), QStringList());
    }

    // Only texts with a piece of three letters the index folds as LIKE does
    // use it; the rest, and files without it, are scanned.
    void meaningIndexOnlyWhereItHolds() {
        const auto usesIndex = [](const QString& text) {
            return store::searchStatement(text, store::ByMeaning)
                .sql.contains(QLatin1String(store::kMeaningIndexName));
        };
        QVERIFY(usesIndex("ılık"));
        QVERIFY(usesIndex("ab%cde"));
        QVERIFY(!usesIndex("ab%cd"));
        QVERIFY(!usesIndex("a_b_c"));
        QVERIFY(!usesIndex("éé"));
        QVERIFY(!usesIndex("ÉxÉ"));
        const QString file = tableFile(ours.path());
        Other o(file);
        QVERIFY(store::hasMeaningIndex(o.db()));
        const QStringList p = plan(file, store::searchStatement("ılık", store::ByMeaning).sql);
        QVERIFY2(p.join('\n').contains("VIRTUAL TABLE INDEX"), qPrintable(p.join('\n')));
        Other s(tableFile(shell.path()));
        QVERIFY(!store::hasMeaningIndex(s.db()));
    }

    // Every letter LIKE takes for a letter the index is trusted with must
    // land on the same trigram, or the index would lose its rows.
    void indexFoldsEveryLikeEqualLetter() {
        QString safe;
        for (char32_t c = 1; c <= 0x10FFFF; ++c) {
            if ((c < 0xD800 || c > 0xDFFF) && store::meaningFoldsLikeLike(c))
                safe += QString::fromUcs4(&c, 1);
        }
        const QString safeLower = store::engineLower(safe);
        QList<char32_t> equal; // every letter whose lower case is a trusted one
        for (char32_t c = 1; c <= 0x10FFFF; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const QString lower = store::engineLower(QString::fromUcs4(&c, 1));
            if (safeLower.contains(lower) || lower == QStringLiteral("ı"))
                equal << c;
        }
        Other o(":memory:");
        o.exec(store::createTableSql());
        for (const QString& sql : store::createMeaningIndexSql())
            o.exec(sql);
        for (const char32_t t : std::as_const(equal))
            o.insert({"w", "<" + QString::fromUcs4(&t, 1) + ">", ""});
        int checked = 0;
        for (const char32_t p : safe.toUcs4()) {
            const QString pc = QString::fromUcs4(&p, 1);
            if (pc == "\"" || pc == "<" || pc == ">" || pc == "%" || pc == "_")
                continue;
            const QString query = "\"<" + store::meaningFold(pc) + ">\"";
            for (const char32_t t : std::as_const(equal)) {
                const QString tc = QString::fromUcs4(&t, 1);
                if (!store::likeMatch(pc, tc))
                    continue;
                const QStringList found = o.column(
                    "SELECT count(*) FROM lekvor_tablo WHERE Anlam1 = ?2 AND rowid IN (SELECT "
                    "rowid FROM lekvor_anlam WHERE lekvor_anlam MATCH ?1)",
                    {query, "<" + tc + ">"});
                QVERIFY2(found == QStringList{"1"},
                         qPrintable(QString("%1 (U+%2) for %3")
                                        .arg(tc)
                                        .arg(quint32(t), 4, 16, QChar('0'))
                                        .arg(pc)));
                ++checked;
            }
        }
        QVERIFY(checked > 200);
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
        // A circumflex is a plain letter to the order; the word itself puts
        // the plain spelling first.
        const QStringList expected = {"",     "",      "'a",    "1",    "abla", "ağaç",  "alem",
                                      "Âlem", "âlem",  "bal",   "Cam",  "cam",  "çam",   "dal",
                                      "hala", "hâlâ",  "halat", "hız",  "ılık", "Irmak", "iğne",
                                      "İnek", "jilet", "kur",   "kûr",  "kür",  "ocak",  "Ödev",
                                      "pul",  "su",    "Şeker", "uzun", "üzüm", "zil"};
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
