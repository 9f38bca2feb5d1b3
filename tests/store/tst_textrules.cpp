// The engine's text rules: Turkish lower-casing and LIKE, in C++ and as the
// SQL functions registered on a connection; the one table of Turkish letters
// and everything derived from it (the SQL the files keep, pinned byte for
// byte, and the folds that must agree over every letter it names); and the
// data directory rule.

#include "store/datadir.h"
#include "store/error.h"
#include "store/schema.h"
#include "store/textrules.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QTest>
#include <sqlite3.h>

// Checks each text rule twice where it exists twice: the C++ function is called directly, and the
// SQL form is run by SQLite on an in-memory connection. The connection is opened and given the
// rules before the first test, shared by the tests that go through sql(), and closed after the
// last. Table-driven tests take their rows from the _data method of the same name. Later tests
// build their input from the shared letter table, so a letter added there is tried alone and
// against every other letter without a change here. The data directory tests at the end use no
// database.
class TestTextRules : public QObject {
    Q_OBJECT

    sqlite3* db = nullptr;

    // Runs a one-value select; "<null>" for NULL, "<error: text>" on failure.
    QString sql(const QString& statement, const QStringList& args = {}) {
        // On a failed prepare SQLite leaves this null, so the early return has nothing to
        // finalize.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        // SQLite numbers parameters from 1, so args[0] is bound to ?1. The UTF-8 bytes live only
        // for one turn of the loop, while the statement runs after it; SQLITE_TRANSIENT makes
        // SQLite take its own copy.
        for (int i = 0; i < args.size(); ++i) {
            const QByteArray a = args[i].toUtf8();
            sqlite3_bind_text(st, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        }
        QString out;
        // One step only: a statement must give its answer in its first row. A statement that gives
        // no row at all ends in the error branch below, just like one that fails.
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            // The column's text belongs to the statement, so it is copied into out before the
            // finalize. A null pointer is SQL NULL and becomes "<null>", which keeps it apart from
            // empty text. Numbers are converted by SQLite, so callers compare with "1" or "0".
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out = t ? QString::fromUtf8(t) : QStringLiteral("<null>");
        } else {
            out = QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        }
        sqlite3_finalize(st);
        return out;
    }

    // Every letter the table names, small and capital, and A to Z both ways.
    static QList<char32_t> letters() {
        QList<char32_t> all;
        for (const store::Letter& l : store::kLetters)
            all << l.small << l.capital;
        // A capital of A to Z stands 32 below its small letter. A letter also named by the table
        // would now be in the list twice; sorting brings equal ones together, which std::unique
        // needs, and so each is tried once.
        for (char32_t c = U'a'; c <= U'z'; ++c)
            all << c << c - 32;
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }
    static QString text(char32_t c) { return QString::fromUcs4(&c, 1); }

private slots:
    // Qt Test calls this before the first test. Without the registration the SQL halves of the
    // tests would run SQLite's built-in lower() and LIKE, which change case only in ASCII.
    void initTestCase() {
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        store::registerTextRules(db);
    }
    void cleanupTestCase() { sqlite3_close(db); }

    void engineLower_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("lower");
        QTest::newRow("dotted capital I") << "İSTANBUL"
                                          << "istanbul";
        QTest::newRow("dotless capital I") << "IŞIK"
                                           << "ışık";
        QTest::newRow("Turkish capitals") << "ÇĞÖŞÜ"
                                          << "çğöşü";
        QTest::newRow("circumflex") << "ÂÎÛ"
                                    << "âîû";
        QTest::newRow("other Latin") << "ÉCOLE Ñ"
                                     << "école ñ";
        QTest::newRow("Greek") << "ΩΣ"
                               << "ωσ";
        QTest::newRow("Kelvin sign") << QString(QChar(0x212A)) << "k";
        QTest::newRow("already lower, digits, marks") << "abc 12 ' \" % _"
                                                      << "abc 12 ' \" % _";
        // This capital takes two UTF-16 units, so lower-casing unit by unit would leave it
        // unchanged.
        QTest::newRow("beyond 16 bits") << QString::fromUcs4(U"\U00010400") // DESERET CAPITAL
                                        << QString::fromUcs4(U"\U00010428");
        QTest::newRow("empty") << ""
                               << "";
    }
    // One expected text serves both forms, so a change to the C++ function that the registered
    // lower() does not follow fails here, and the other way round.
    void engineLower() {
        QFETCH(QString, text);
        QFETCH(QString, lower);
        QCOMPARE(store::engineLower(text), lower);
        QCOMPARE(sql(QStringLiteral("SELECT lower(?1)"), {text}), lower);
    }

    void sqlLowerKeepsNull() { QCOMPARE(sql(QStringLiteral("SELECT lower(NULL)")), "<null>"); }

    // All the i's become i and circumflexes are dropped, but the result need not be ASCII: a
    // letter outside the Turkish ones, such as É, is only lower-cased to é. eachLetter() holds the
    // letters of the table to the stricter rule.
    void foldToAscii_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("Turkish small") << "çğıöşü"
                                       << "cgiosu";
        QTest::newRow("Turkish capitals, both I") << "ÇĞIİÖŞÜ"
                                                  << "cgiiosu";
        QTest::newRow("circumflex") << "kâğıt ÂÎÛ îû"
                                    << "kagit aiu iu";
        QTest::newRow("word") << "Işıklı Çağdaş"
                              << "isikli cagdas";
        QTest::newRow("other letters lower-cased, kept") << "ÉCOLE ñ ΩΣ"
                                                         << "école ñ ωσ";
        QTest::newRow("Kelvin sign") << QString(QChar(0x212A)) << "k";
        QTest::newRow("marks and digits") << "a'b %_ 12"
                                          << "a'b %_ 12";
        QTest::newRow("empty") << ""
                               << "";
    }
    void foldToAscii() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(store::foldToAscii(text), folded);
    }

    void asciiLower() {
        QCOMPARE(store::asciiLower(QStringLiteral("ABC İÇ I ş Z")), QStringLiteral("abc İÇ i ş z"));
    }

    // Three rules decide most rows. The dotted and dotless i, small or capital, count as one
    // letter. A circumflex is dropped on both sides, so û is u and î is i, and through i also ı.
    // The other Turkish letters stay apart from their plain ones: "kü%" does not find "kûr",
    // because that text reads as "kur".
    void like_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("matches");
        QTest::newRow("prefix") << "ab%"
                                << "Abla" << true;
        QTest::newRow("prefix equal") << "ab%"
                                      << "ab" << true;
        QTest::newRow("prefix too short") << "ab%"
                                          << "a" << false;
        QTest::newRow("i finds I") << "i%"
                                   << "Irmak" << true;
        QTest::newRow("i finds ı") << "i%"
                                   << "ılık" << true;
        QTest::newRow("ı finds İ") << "ı%"
                                   << "İnek" << true;
        QTest::newRow("I finds i") << "I%"
                                   << "iğne" << true;
        QTest::newRow("İ finds ı") << "İ%"
                                   << "ılık" << true;
        QTest::newRow("Turkish capital in text") << "%ş%"
                                                 << "KARŞI" << true;
        QTest::newRow("Turkish capital in pattern") << "Ç%"
                                                    << "çay" << true;
        QTest::newRow("c is not ç") << "c%"
                                    << "çay" << false;
        QTest::newRow("u is not ü") << "u%"
                                    << "üzüm" << false;
        QTest::newRow("ü is not û") << "kü%"
                                    << "kûr" << false;
        QTest::newRow("circumflex left out") << "kağıt%"
                                             << "kâğıt" << true;
        QTest::newRow("circumflexes left out") << "hala"
                                               << "hâlâ" << true;
        QTest::newRow("circumflex in the pattern") << "kâr%"
                                                   << "kar" << true;
        QTest::newRow("circumflex capitals") << "rüzgar"
                                             << "RÜZGÂR" << true;
        QTest::newRow("circumflex capital in the pattern") << "Âlem"
                                                           << "alem" << true;
        QTest::newRow("î is i, so also ı") << "Î%"
                                           << "ılık" << true;
        QTest::newRow("û is u") << "%Û%"
                                << "mahkum" << true;
        QTest::newRow("û is not ü") << "%û%"
                                    << "süt" << false;
        QTest::newRow("other Latin capital") << "é%"
                                             << "École" << true;
        QTest::newRow("Kelvin sign is k") << "k%" << QString(QChar(0x212A)) + "elvin" << true;
        QTest::newRow("underscore is one character") << "a_c"
                                                     << "aşc" << true;
        QTest::newRow("underscore needs one") << "a_c"
                                              << "ac" << false;
        // The character in the middle is two UTF-16 units and four UTF-8 bytes; the underscore
        // must take it whole, or the c after it would not line up.
        QTest::newRow("underscore beyond 16 bits")
            << "a_c" << QString::fromUcs4(U"a\U0001F600c") << true;
        QTest::newRow("percent inside") << "a%e"
                                        << "aile" << true;
        QTest::newRow("percent inside, no e") << "a%e"
                                              << "ağaç" << false;
        QTest::newRow("percents in a row") << "a%%b"
                                           << "ab" << true;
        // The first a is at index 1, and the second percent must then stretch over "xxa" to reach
        // the b. In the next row the only b stands before the only a, so no split of the text
        // works.
        QTest::newRow("backtracking") << "%a%b"
                                      << "xaxxab" << true;
        QTest::newRow("backtracking fails") << "%a%b"
                                            << "xbxa" << false;
        QTest::newRow("whole text only") << "ab"
                                         << "abc" << false;
        QTest::newRow("apostrophe") << "o'%"
                                    << "O'nun" << true;
        QTest::newRow("quotation mark") << "\"%"
                                        << "\"alıntı\"" << true;
        QTest::newRow("blank") << " a%"
                               << " ad" << true;
        QTest::newRow("empty pattern, empty text") << ""
                                                   << "" << true;
        QTest::newRow("empty pattern") << ""
                                       << "a" << false;
        QTest::newRow("only percent") << "%"
                                      << "" << true;
        // Without an ESCAPE clause the backslash is an ordinary character and the percent still
        // matches anything. Were it an escape, this pattern would match only "a%".
        QTest::newRow("backslash is no escape") << "a\\%"
                                                << "a\\b" << true;
    }
    // The argument order differs between the two calls: likeMatch() takes the pattern first, while
    // in SQL the text stands left of LIKE, so the text is ?1 and the pattern ?2.
    void like() {
        QFETCH(QString, pattern);
        QFETCH(QString, text);
        QFETCH(bool, matches);
        QCOMPARE(store::likeMatch(pattern, text), matches);
        // text LIKE pattern, as the engine evaluates it
        QCOMPARE(sql(QStringLiteral("SELECT ?1 LIKE ?2"), {text, pattern}),
                 matches ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // After the escape character a percent or underscore stands for itself: "a!_%" finds "A_b" but
    // not "Axb", whose x is no underscore. A pattern that ends in the escape character matches
    // nothing, not even the same text. An escape of two characters is an error for the whole
    // statement, not a row that fails to match.
    void likeEscape() {
        QVERIFY(store::likeMatch(QStringLiteral("a!%"), QStringLiteral("a%"), U'!'));
        QVERIFY(!store::likeMatch(QStringLiteral("a!%"), QStringLiteral("ab"), U'!'));
        QVERIFY(!store::likeMatch(QStringLiteral("a!"), QStringLiteral("a!"), U'!'));
        QCOMPARE(sql(QStringLiteral("SELECT 'A_b' LIKE 'a!_%' ESCAPE '!'")), "1");
        QCOMPARE(sql(QStringLiteral("SELECT 'Axb' LIKE 'a!_%' ESCAPE '!'")), "0");
        QCOMPARE(sql(QStringLiteral("SELECT 'a' LIKE 'a' ESCAPE 'ab'")),
                 "<error: ESCAPE expression must be a single character>");
    }

    // NULL on either side gives NULL, not 0, so a blank field is neither a match nor a mismatch.
    void likeNull() {
        QCOMPARE(sql(QStringLiteral("SELECT NULL LIKE 'a'")), "<null>");
        QCOMPARE(sql(QStringLiteral("SELECT 'a' LIKE NULL")), "<null>");
    }

    // The pattern is compiled once per statement; a changing pattern over the
    // rows of one statement must not reuse the old one.
    void likePatternPerRow() {
        // The four rows give 1, 0, 1, 0 in turn. Had the first pattern, "a%", been kept for all of
        // them, the answer would be 1100.
        QCOMPARE(sql(QStringLiteral("WITH t(w, p) AS (VALUES ('ab', 'a%'), ('ab', 'b%'), "
                                    "('ba', 'b%'), ('ba', 'a%')) SELECT group_concat(w LIKE p, '') "
                                    "FROM t")),
                 "1010");
    }

    // The search box takes pastes of 32767 characters, Turkish letters two
    // bytes each: past the engine's own pattern limit, which is no reason
    // to refuse a search.
    void likeLongPattern() {
        // As UTF-8 the letters take 65534 bytes, and with the two percents the pattern is 65536,
        // above SQLite's default limit of 50000. In the second query the x comes after all the
        // letters, so a pattern cut short would lose it and wrongly match.
        const QString text = QString(32767, QChar(0x015F)); // ş
        QCOMPARE(sql(QStringLiteral("SELECT ?1 LIKE ?2"), {text, "%" + text + "%"}), "1");
        QCOMPARE(sql(QStringLiteral("SELECT ?1 LIKE ?2"), {text, "%" + text + "x%"}), "0");
    }

    // Meanings are folded eight bytes at a time where they are ASCII, and
    // two-byte letters through a table: whatever the mix and the alignment,
    // a text folds as its letters do one by one.
    void likeFoldedTextIsItsLetters() {
        // The marks @ [ ` { are the direct neighbours of A to Z and a to z, where a range test off
        // by one would show. Pieces of different lengths shift what follows across the eight-byte
        // steps. No piece may begin with a continuation byte: after the lone \xc3 it would
        // complete a letter in the joined text that the separate pieces do not have.
        const QList<QByteArray> letters = {
            "A",
            "Z",
            "I",
            "a",
            "z",
            "@",
            "[",
            "`",
            "{",
            "\x7f",
            "Kelime ",
            "0189",
            " ",
            "\xc3\x87",
            "\xc3\xa7",
            "\xc4\xb0",
            "\xc4\xb1",
            "\xc5\x9e",
            "\xc3\xa2",
            "\xc3\x8e",         // Ç ç İ ı Ş â Î
            "\xc8\xba",         // Ⱥ, whose small letter takes three bytes
            "\xe2\x82\xac",     // €
            "\xf0\x90\x90\x80", // a capital beyond 16 bits
            "\xff",
            "\xc3",
            "\xe2\x82",
            "\xc0\x80", // broken and overlong
        };
        // The fixed seed gives the same texts on every run, so a failure can be repeated. Each
        // text has 0 to 47 pieces, so the empty text can come up too.
        QRandomGenerator random(7);
        for (int n = 0; n < 3000; ++n) {
            QByteArray text;
            QByteArray oneByOne;
            for (int i = random.bounded(48); i > 0; --i) {
                const QByteArray& letter = letters[random.bounded(int(letters.size()))];
                std::string folded;
                store::appendLikeFolded(folded, letter.constData(), size_t(letter.size()));
                text += letter;
                oneByOne += QByteArray::fromStdString(folded);
            }
            // The function appends: what the string already holds must stay in front of the folded
            // text.
            std::string folded = "kept ";
            store::appendLikeFolded(folded, text.constData(), size_t(text.size()));
            QCOMPARE(QByteArray::fromStdString(folded), "kept " + oneByOne);
        }
        // Folding can change the length in bytes either way. İ shrinks from two bytes to one,
        // while Ⱥ grows from two to three, so the output cannot be sized from the input alone.
        const QByteArray text = QStringLiteral("ÇIİıâÂ ABCDEFGHIJKLMNOPQRSTUVWXYZ[@` Ⱥ").toUtf8();
        std::string folded;
        store::appendLikeFolded(folded, text.constData(), size_t(text.size()));
        QCOMPARE(QString::fromStdString(folded),
                 QStringLiteral("çiiiaa abcdefghijklmnopqrstuvwxyz[@` \u2c65"));
    }

    // The sort key's and the meaning index's expressions are baked into the
    // files' schema: a byte of difference and every existing table reads as
    // one an earlier version made.
    void sqlTextsStay_data() {
        // Where a function gives several statements they are joined with line breaks before
        // hashing, so their number and order are pinned along with their text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("sha256");
        QTest::newRow("sort key") << store::sortKeySql()
                                  << QByteArray(
                                         "add1d4f2b3cd87a51b139060fceb45bc1668ee16aa7e9e72962f"
                                         "88750408e8aa");
        QTest::newRow("order") << store::orderBySql()
                               << QByteArray("88fc55632818d04d0cffd46833922445533a6a274524c138c25c"
                                             "e5dd3da16a82");
        QTest::newRow("sirala") << store::createIndexSql()
                                << QByteArray("ec947d700470bb8b0db4ccc0e453f033b8441ff3436d4db334c9"
                                              "412427080c7f");
        QTest::newRow("meaning index")
            << store::createMeaningIndexSql().join('\n')
            << QByteArray("b4a762d6c2f21e702870990a687d815f9a3fc638361822d3c0b652cae81e0e1e");
        QTest::newRow("earlier indexes")
            << store::earlierIndexesSql().join('\n')
            << QByteArray("cf11db2b3ed58ccf2538427ec6bc8b567c6f53f8e804d5802b368618140eedf8");
        QTest::newRow("table") << store::createTableSql()
                               << QByteArray("beb000a005f622f0c982c43e49feb36c7e45ec74569f00406e52"
                                             "1bc74cee137f");
    }
    void sqlTextsStay() {
        // toHex() writes small letters, so an expected hash must be written in small letters as
        // well.
        QFETCH(QString, text);
        QFETCH(QByteArray, sha256);
        QCOMPARE(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex(),
                 sha256);
    }
    void meaningFoldSqlStays() {
        QCOMPARE(store::meaningFoldSql("t"),
                 QString::fromUtf8("replace(replace(replace(replace(replace(replace(replace("
                                   "replace(replace(replace(t,'I','i'),'ı','i'),'İ','i'),'\u212A',"
                                   "'k'),'â','a'),'Â','a'),'î','i'),'Î','i'),'û','u'),'Û','u')"));
    }

    // Each letter alone: the engine's lower() and the SQL chains, run by the
    // engine, against their C++ forms.
    void eachLetter() {
        // A numbered parameter may occur several times in an expression and is still bound once.
        const QString key = QStringLiteral("SELECT ") + store::sortKeySql("?1");
        const QString meaning = QStringLiteral("SELECT ") + store::meaningFoldSql("?1");
        for (const char32_t c : letters()) {
            const QString s = text(c);
            QCOMPARE(sql("SELECT lower(?1)", {s}), store::engineLower(s));
            // NOCASE takes A to Z as small; sortKey() gives them small.
            QCOMPARE(sql(key, {s}).toUtf8().toLower(), store::sortKey(s).toLower());
            QCOMPARE(sql(meaning, {s}), store::meaningFold(s));
            const QString ascii = store::foldToAscii(s);
            QVERIFY2(ascii.size() == 1 && ascii[0].unicode() < 0x80, qPrintable(s));
            QCOMPARE(store::foldToAscii(store::engineLower(s)), ascii);
        }
    }

    // Every pair of letters: where the key or the meaning index claims to
    // fold as LIKE, it holds two letters equal exactly when LIKE does; the
    // ASCII fold never parts what LIKE holds equal.
    void pairsAgree() {
        // The trigram tokenizer indexes runs of three characters and cannot match a shorter
        // phrase. That is why a single letter is tested below with "zz" in front of it, which
        // makes exactly one trigram.
        QCOMPARE(sqlite3_exec(db,
                              "CREATE VIRTUAL TABLE t USING fts5(a, tokenize='trigram');"
                              "CREATE TABLE k (w)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const QString keyEqual =
            QStringLiteral("SELECT %1 = %2").arg(store::sortKeySql("?1"), store::sortKeySql("?2"));
        const QList<char32_t> all = letters();
        for (const char32_t x : all) {
            // Both orders of a pair are tried, and each letter with itself. In the C++ call a is
            // the pattern, in the SQL it is the text, so the comparison also demands that LIKE
            // between two letters works the same both ways.
            for (const char32_t y : all) {
                const QString a = text(x), b = text(y);
                const bool like = store::likeMatch(a, b);
                QCOMPARE(sql("SELECT ?1 LIKE ?2", {a, b}) == "1", like);
                // This holds in one direction only: c and ç have the same ASCII fold, yet LIKE
                // keeps them apart.
                if (like)
                    QCOMPARE(store::foldToAscii(a), store::foldToAscii(b));
                if (store::keyFoldsLikeLike(x) && store::keyFoldsLikeLike(y))
                    QVERIFY2((sql(keyEqual, {a, b}) == "1") == like, qPrintable(a + ' ' + b));
                // The table is emptied for each pair, so the count is 1 or 0 for this pair alone.
                // With Â searched and a stored, both sides fold to "zza" and the row is found.
                if (store::meaningFoldsLikeLike(x) && store::meaningFoldsLikeLike(y)) {
                    // The index as a search meets it: the row's text through
                    // the SQL chain, the search text through the C++ fold.
                    sqlite3_exec(db, "DELETE FROM t", nullptr, nullptr, nullptr);
                    // RETURNING gives the insert a row to answer with, which sql() expects; SQLite
                    // has made the whole change by the time that first row comes.
                    sql(QStringLiteral("INSERT INTO t (a) SELECT %1 RETURNING 1")
                            .arg(store::meaningFoldSql("'zz' || ?1")),
                        {b});
                    // The quotation marks make the folded text one FTS5 phrase instead of query
                    // syntax.
                    const QString query = '"' + store::meaningFold("zz" + a) + '"';
                    QVERIFY2((sql("SELECT count(*) FROM t WHERE t MATCH ?1", {query}) == "1") ==
                                 like,
                             qPrintable(a + ' ' + b));
                }
            }
        }
        // The i's are the letters the key alone cannot take as LIKE does.
        for (const char32_t c : all)
            QCOMPARE(store::likeTakesForI(c), store::likeMatch("i", text(c)));
    }

    // The last part of the path is replaced by Data, so "/a b/ç/s" gives "/a b/ç/Data". At the
    // root the slash is kept, and a bare name with no slash gives the relative path "Data".
    void dataDirectory_data() {
        QTest::addColumn<QString>("executable");
        QTest::addColumn<QString>("directory");
        QTest::newRow("usual") << "/opt/sarvelik/bin/sarvelik"
                               << "/opt/sarvelik/bin/Data";
        QTest::newRow("at the root") << "/sarvelik"
                                     << "/Data";
        QTest::newRow("no directory") << "sarvelik"
                                      << "Data";
        QTest::newRow("blank in a name") << "/a b/ç/s"
                                         << "/a b/ç/Data";
    }
    void dataDirectory() {
        QFETCH(QString, executable);
        QFETCH(QString, directory);
        QCOMPARE(store::dataDirectoryFor(executable), directory);
    }

    // applicationDirPath() needs a living application object, which the main function made by the
    // macro below provides.
    void dataDirectoryOfThisProgram() {
        QCOMPARE(store::dataDirectory(), QCoreApplication::applicationDirPath() + "/Data");
    }
};

// Builds a main() with a QCoreApplication and no GUI, so the tests run without a display.
QTEST_GUILESS_MAIN(TestTextRules)
#include "tst_textrules.moc"
