// One table of the Turkish letters, and everything derived from it: the SQL
// the files keep (pinned byte for byte), and the folds that must agree with
// one another over every letter the table names, through the real engine.

#include "store/schema.h"
#include "store/textrules.h"

#include <QCryptographicHash>
#include <QTest>
#include <sqlite3.h>

class TestLetters : public QObject {
    Q_OBJECT

    sqlite3* db = nullptr;

    // Runs a one-value select with text arguments; "<null>" for NULL.
    QString sql(const QString& statement, const QStringList& args = {}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, statement.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
            return QStringLiteral("<error: %1>").arg(QString::fromUtf8(sqlite3_errmsg(db)));
        for (int i = 0; i < args.size(); ++i) {
            const QByteArray a = args[i].toUtf8();
            sqlite3_bind_text(st, i + 1, a.constData(), int(a.size()), SQLITE_TRANSIENT);
        }
        QString out;
        if (sqlite3_step(st) == SQLITE_ROW) {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            out = t ? QString::fromUtf8(t, sqlite3_column_bytes(st, 0)) : QStringLiteral("<null>");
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
        for (char32_t c = U'a'; c <= U'z'; ++c)
            all << c << c - 32;
        std::sort(all.begin(), all.end());
        all.erase(std::unique(all.begin(), all.end()), all.end());
        return all;
    }
    static QString text(char32_t c) { return QString::fromUcs4(&c, 1); }

private slots:
    void initTestCase() {
        QCOMPARE(sqlite3_open(":memory:", &db), SQLITE_OK);
        store::registerTextRules(db);
    }
    void cleanupTestCase() { sqlite3_close(db); }

    // The sort key's and the meaning index's expressions are baked into the
    // files' schema: a byte of difference and every existing table reads as
    // one an earlier version made.
    void sqlTextsStay_data() {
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
        QCOMPARE(sqlite3_exec(db,
                              "CREATE VIRTUAL TABLE t USING fts5(a, tokenize='trigram');"
                              "CREATE TABLE k (w)",
                              nullptr, nullptr, nullptr),
                 SQLITE_OK);
        const QString keyEqual =
            QStringLiteral("SELECT %1 = %2").arg(store::sortKeySql("?1"), store::sortKeySql("?2"));
        const QList<char32_t> all = letters();
        for (const char32_t x : all) {
            for (const char32_t y : all) {
                const QString a = text(x), b = text(y);
                const bool like = store::likeMatch(a, b);
                QCOMPARE(sql("SELECT ?1 LIKE ?2", {a, b}) == "1", like);
                if (like)
                    QCOMPARE(store::foldToAscii(a), store::foldToAscii(b));
                if (store::keyFoldsLikeLike(x) && store::keyFoldsLikeLike(y))
                    QVERIFY2((sql(keyEqual, {a, b}) == "1") == like, qPrintable(a + ' ' + b));
                if (store::meaningFoldsLikeLike(x) && store::meaningFoldsLikeLike(y)) {
                    // The index as a search meets it: the row's text through
                    // the SQL chain, the search text through the C++ fold.
                    sqlite3_exec(db, "DELETE FROM t", nullptr, nullptr, nullptr);
                    sql(QStringLiteral("INSERT INTO t (a) SELECT %1 RETURNING 1")
                            .arg(store::meaningFoldSql("'zz' || ?1")),
                        {b});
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
};

QTEST_GUILESS_MAIN(TestLetters)
#include "tst_letters.moc"
