// The entry view: navigation, the states and their transitions, the
// finishing rule, locate, and an order kept right across its own writes.

#include "fixture.h"
#include "store/dataset.h"
#include "store/dataset_p.h"
#include "store/table_p.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

using namespace fixture;
using store::State;

namespace {

const QString K = QStringLiteral("Kelime");
const QString A1 = QStringLiteral("Anlam1");

QStringList listed(const store::Dataset& ds) {
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r)
        out << ds.rowText(r, K);
    return out;
}

// What a fresh open of the same file lists.
QStringList listedAfresh(const QString& dir) {
    store::Table t(QStringLiteral("Table2"));
    t.setDatabaseName(dir);
    t.open();
    return listed(t);
}

// Enough words that their order is far from read after opening: blank
// headwords first, then words of a few syllables, a hundred rows of one
// key, and a last word.
QList<fixture::Word> manyWords() {
    QList<fixture::Word> words = {{QVariant(), QStringLiteral("boş 1"), {}},
                                  {QString(), QStringLiteral("boş 2"), {}},
                                  {QVariant(), QStringLiteral("boş 3"), {}}};
    const QStringList syllables = {"ka", "şe", "ğı", "mu", "Ze", "ça", "bö", "İr"};
    for (int i = 0; i < 4000; ++i)
        words.append({syllables[i % 8] + syllables[(i / 8) % 8] + syllables[(i / 64) % 8] +
                          QString::number(i % 5),
                      QString::number(i),
                      {}});
    for (int i = 0; i < 100; ++i)
        words.append(
            {QStringList{"kar", "Kar", "KAR"}[i % 3], QStringLiteral("kar %1").arg(i), {}});
    for (const char* w : {"kara", "karaca", "zzz"})
        words.append({QString::fromLatin1(w), QString::fromLatin1(w), {}});
    return words;
}

// The same and as many again, so that one slice of idle time does not read
// the whole order: the worker reading it ahead is done first.
QList<fixture::Word> moreWords() {
    QList<fixture::Word> words = manyWords();
    const QStringList syllables = {"ta", "şı", "ğe", "Mo", "zü", "Ça", "lö", "İn"};
    for (int i = 0; i < 60000; ++i)
        words.append({syllables[i % 8] + syllables[(i / 8) % 8] + syllables[(i / 64) % 8] +
                          syllables[(i / 512) % 8] + QString::number(i % 7),
                      QStringLiteral("çok %1").arg(i),
                      {}});
    return words;
}

// The entry view, with a look at its rows that reads nothing.
class ViewedTable : public store::Table {
public:
    using Table::Table;

    // Every row's rowid is held: the order is whole.
    bool holdsWholeOrder() const {
        const store::RowSource& rows = *d->rows;
        for (qsizetype pos = 0; pos < rows.countAtLeast(); ++pos) {
            if (rows.identity(pos) == store::kNoRow)
                return false;
        }
        return true;
    }
};

// The words and first meanings in the order the engine lists them.
QStringList engineOrder(const QString& dir) {
    return Other(tableFile(dir))
        .column(QStringLiteral("SELECT ifnull(Kelime, '') || '|' || Anlam1 FROM lekvor_tablo "
                               "ORDER BY ") +
                store::orderBySql());
}

} // namespace

class TestTable : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    std::unique_ptr<ViewedTable> t;

    void openOn(const QStringList& words, Index index = Index::Ours) {
        t.reset();
        QFile::remove(tableFile(tmp.path()));
        makeTable(tmp.path(), wordsOf(words), index);
        reopen();
    }
    void reopen() {
        t = std::make_unique<ViewedTable>(QStringLiteral("Table1"));
        t->setDatabaseName(tmp.path());
        t->open();
    }
    QStringList stored() const {
        return Other(tableFile(tmp.path()))
            .column(QStringLiteral("SELECT Kelime FROM lekvor_tablo ORDER BY Kelime"));
    }

private slots:
    void opensOnTheFirstRecord() {
        openOn({"su", "ev", "taş"});
        QCOMPARE(t->state(), State::Browse);
        QVERIFY(t->canModify() && !t->readOnly());
        QCOMPARE(t->fieldNames(), QStringList({"Kelime", "Anlam1", "Anlam2"}));
        QCOMPARE(t->fieldSize(K), 40);
        QCOMPARE(t->fieldSize(A1), 0);
        QCOMPARE(listed(*t), QStringList({"ev", "su", "taş"}));
        QCOMPARE(t->recNo(), 0);
        QCOMPARE(t->fieldText(A1), "ev 1");
        QCOMPARE(t->rowText(2, QStringLiteral("anlam2")), "taş 2"); // field names ignore case
        QCOMPARE(t->rowText(3, K), "");                             // past the end
    }

    void navigation() {
        openOn({"a", "b", "c", "d"});
        QVERIFY(t->bof() && !t->eof());
        t->next();
        t->next();
        QCOMPARE(t->recNo(), 2);
        t->last();
        QVERIFY(t->eof() && !t->bof());
        QCOMPARE(t->fieldText(K), "d");
        t->next(); // stays on the last
        QCOMPARE(t->recNo(), 3);
        t->moveBy(-10);
        QCOMPARE(t->recNo(), 0);
        t->moveTo(2);
        t->prior();
        QCOMPARE(t->fieldText(K), "b");
        t->moveTo(99);
        QCOMPARE(t->recNo(), 3);
        t->first();
        QCOMPARE(t->recNo(), 0);
    }

    void emptyTable() {
        openOn({});
        QCOMPARE(t->recordCount(), 0);
        QCOMPARE(t->recNo(), -1);
        QVERIFY(t->bof() && t->eof() && t->isEmpty());
        QCOMPARE(t->fieldText(K), "");
        t->next();
        t->last();
        QCOMPARE(t->recNo(), -1);
        QVERIFY(!t->locate(K, QStringLiteral("a")));
        QCOMPARE(t->recNo(), -1);
        QVERIFY_THROWS_EXCEPTION(store::DatasetError, t->remove());
        // Edit on an empty table starts a new record.
        t->edit();
        QCOMPARE(t->state(), State::Insert);
        t->setFieldText(K, QStringLiteral("ilk"));
        t->post();
        QCOMPARE(listed(*t), QStringList{"ilk"});
        QCOMPARE(stored(), QStringList{"ilk"});
    }

    // A posted record stands at its new place in the order and stays current.
    void editAndPostMovesTheRecord() {
        openOn({"ada", "bal", "cep", "dal"});
        QSignalSpy state(t.get(), &store::Dataset::stateChanged);
        QSignalSpy field(t.get(), &store::Dataset::fieldChanged);
        t->edit();
        QCOMPARE(t->state(), State::Edit);
        QVERIFY(!t->modified());
        t->setFieldText(K, QStringLiteral("ada")); // the same text is no change
        QVERIFY(!t->modified());
        t->setFieldText(K, QStringLiteral("çam"));
        QVERIFY(t->modified());
        QCOMPARE(t->rowText(0, K), "çam"); // the grid shows the edit before post
        QCOMPARE(stored().first(), "ada");
        t->post();
        QCOMPARE(t->state(), State::Browse);
        QCOMPARE(listed(*t), QStringList({"bal", "cep", "çam", "dal"}));
        QCOMPARE(t->recNo(), 2);
        QCOMPARE(t->fieldText(A1), "ada 1");
        QCOMPARE(state.count(), 2);
        QCOMPARE(field.count(), 2); // edit() read the record, then one change
        QCOMPARE(listedAfresh(tmp.path()), listed(*t));
    }

    void editingAFieldToEmptyStoresBlank() {
        openOn({"ev"});
        t->edit();
        t->setFieldText(A1, QString());
        t->post();
        QCOMPARE(Other(tableFile(tmp.path()))
                     .column(QStringLiteral("SELECT Anlam1 IS NULL FROM lekvor_tablo")),
                 QStringList{"1"});
    }

    void setFieldTextNeedsEditAndAKnownField() {
        openOn({"ev"});
        QVERIFY_THROWS_EXCEPTION(store::DatasetError, t->setFieldText(K, QStringLiteral("x")));
        try {
            t->edit();
            t->setFieldText(QStringLiteral("Anlam3"), QStringLiteral("x"));
            QFAIL("no error");
        } catch (const store::DatasetError& e) {
            QCOMPARE(e.message(), "Table1: Field 'Anlam3' not found");
        }
    }

    void insertAppendAndCancel() {
        openOn({"a", "b", "c"});
        t->moveTo(1);
        t->insert();
        QCOMPARE(t->state(), State::Insert);
        QCOMPARE(t->recNo(), 1);
        QCOMPARE(t->recordCount(), 4);
        QCOMPARE(listed(*t), QStringList({"a", "", "b", "c"}));
        t->cancel();
        QCOMPARE(listed(*t), QStringList({"a", "b", "c"}));
        QCOMPARE(t->fieldText(K), "b"); // the record current before

        t->append();
        QCOMPARE(t->recNo(), 3);
        QVERIFY(t->eof());
        t->cancel();
        QCOMPARE(t->fieldText(K), "b");

        t->insert();
        t->remove(); // delete during insert = cancel
        QCOMPARE(t->state(), State::Browse);
        QCOMPARE(listed(*t), QStringList({"a", "b", "c"}));
        QCOMPARE(stored(), QStringList({"a", "b", "c"}));
    }

    void insertAndPost() {
        openOn({"ada", "dal"});
        t->append();
        t->setFieldText(K, QStringLiteral("Bal"));
        t->setFieldText(A1, QStringLiteral("tatlı"));
        t->post();
        QCOMPARE(listed(*t), QStringList({"ada", "Bal", "dal"}));
        QCOMPARE(t->recNo(), 1);
        QCOMPARE(t->fieldText(A1), "tatlı");
        QCOMPARE(stored(), QStringList({"Bal", "ada", "dal"}));
    }

    // Move, insert, append, refresh and locate post a changed record and
    // cancel an unchanged one.
    void finishingRule_data() {
        QTest::addColumn<QString>("op");
        for (const char* op : {"next", "prior", "first", "last", "moveTo", "insert", "append",
                               "refresh", "locate", "locate not found"})
            QTest::newRow(op) << QString::fromLatin1(op);
    }
    void finishingRule() {
        QFETCH(QString, op);
        const auto run = [&] {
            if (op == "next")
                t->next();
            else if (op == "prior")
                t->prior();
            else if (op == "first")
                t->first();
            else if (op == "last")
                t->last();
            else if (op == "moveTo")
                t->moveTo(0);
            else if (op == "insert")
                t->insert();
            else if (op == "append")
                t->append();
            else if (op == "refresh")
                t->refresh();
            else if (op == "locate")
                t->locate(K, QStringLiteral("a"));
            else
                t->locate(K, QStringLiteral("zz"));
        };
        // Changed: posted.
        openOn({"a", "b", "c"});
        t->moveTo(1);
        t->edit();
        t->setFieldText(A1, QStringLiteral("yeni"));
        run();
        QVERIFY(t->state() != State::Edit);
        QCOMPARE(Other(tableFile(tmp.path()))
                     .column(QStringLiteral("SELECT Anlam1 FROM lekvor_tablo WHERE Kelime='b'")),
                 QStringList{"yeni"});
        // Unchanged new record: dropped.
        t->cancel();
        t->moveTo(1);
        t->insert();
        run();
        QCOMPARE(stored(), QStringList({"a", "b", "c"}));
        // Changed new record: posted.
        t->cancel();
        t->insert();
        t->setFieldText(K, QStringLiteral("bb"));
        run();
        QCOMPARE(stored(), QStringList({"a", "b", "bb", "c"}));
    }

    // The finished record may move; moveTo goes to the record that stood at
    // the row, and the others count from the finished record's new place.
    void movingAfterFinishing() {
        openOn({"a", "b", "c", "d"});
        t->moveTo(1);
        t->insert();  // a, new, b, c, d
        t->moveTo(3); // c: after the cancel it is row 2
        QCOMPARE(t->fieldText(K), "c");

        t->first();
        t->edit();
        t->setFieldText(K, QStringLiteral("z")); // moves to the end
        t->moveTo(2);                            // c again, now at row 1
        QCOMPARE(t->fieldText(K), "c");
        QCOMPARE(listed(*t), QStringList({"b", "c", "d", "z"}));

        t->moveTo(2);
        t->edit();
        t->setFieldText(K, QStringLiteral("a"));
        t->next(); // d -> a moves to the front; next is the record after it
        QCOMPARE(t->fieldText(K), "b");
    }

    void removeMakesTheNextCurrent() {
        openOn({"a", "b", "c"});
        t->moveTo(1);
        QSignalSpy current(t.get(), &store::Dataset::currentChanged);
        t->remove();
        QCOMPARE(t->fieldText(K), "c");
        QCOMPARE(current.count(), 1);
        t->remove(); // the last: the new last becomes current
        QCOMPARE(t->fieldText(K), "a");
        t->edit();
        t->setFieldText(K, QStringLiteral("x"));
        t->remove(); // deletes the record being edited
        QCOMPARE(t->state(), State::Browse);
        QCOMPARE(t->recNo(), -1);
        QCOMPARE(stored(), QStringList());
    }

    void closeDropsAnUnpostedRecord() {
        openOn({"ev"});
        t->edit();
        t->setFieldText(K, QStringLiteral("değişik"));
        t->close();
        QCOMPARE(stored(), QStringList{"ev"});
        t->open();
        QCOMPARE(t->fieldText(K), "ev");
    }

    void refreshShowsOtherProgramsChanges() {
        openOn({"b", "d"});
        t->last();
        Other(tableFile(tmp.path())).insert({QStringLiteral("a"), {}, {}});
        QCOMPARE(t->recordCount(), 2);
        t->refresh();
        QCOMPARE(listed(*t), QStringList({"a", "b", "d"}));
        QCOMPARE(t->fieldText(K), "d");
    }

    void locate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // "" for nothing found
        QTest::newRow("case ignored") << "CA"
                                      << "cam";
        QTest::newRow("c is not ç") << "c"
                                    << "cam";
        QTest::newRow("Turkish capital") << "ÇA"
                                         << "Çam";
        QTest::newRow("dotless") << "I"
                                 << "ılık";
        QTest::newRow("dotted") << "İ"
                                << "iğne";
        QTest::newRow("whole word") << "irmak"
                                    << "";
        QTest::newRow("u is not ü") << "uz"
                                    << "uzun";
        QTest::newRow("ü") << "Ü"
                           << "üzüm";
        QTest::newRow("circumflex left out finds it") << "kağ"
                                                      << "kâğıt";
        QTest::newRow("circumflex finds the plain word first") << "HÂL"
                                                               << "hala";
        QTest::newRow("â is not ä") << "kä"
                                    << "";
        QTest::newRow("nothing") << "zz"
                                 << "";
        QTest::newRow("past the last") << "zeytinyağı"
                                       << "";
    }
    void locate() {
        QFETCH(QString, text);
        QFETCH(QString, found);
        openOn({"Çam", "cam", "çay", "ılık", "Irmak", "iğne", "İnek", "üzüm", "uzun", "kâğıt",
                "hâlâ", "hala", "zeytin"});
        t->last();
        QCOMPARE(t->locate(K, text), !found.isEmpty());
        QCOMPARE(t->fieldText(K), found.isEmpty() ? QStringLiteral("zeytin") : found);
    }

    // Rows another program deleted since the view read its rowids must not
    // turn the search away from the words still there.
    void locateAfterOtherProgramsDeletes() {
        QStringList words;
        for (char c = 'a'; c <= 'p'; ++c)
            words << QString(2, QLatin1Char(c));
        openOn(words);
        Other(tableFile(tmp.path()))
            .exec("DELETE FROM lekvor_tablo WHERE Kelime NOT IN ('bb', 'kk', 'pp')");
        for (const QString w : {"bb", "kk", "pp"}) {
            QVERIFY2(t->locate(K, w), qPrintable(w));
            QCOMPARE(t->fieldText(K), w);
        }
        QVERIFY(!t->locate(K, QStringLiteral("cc")));
    }

    void locateOtherField() {
        openOn({"ev", "su"});
        QVERIFY(t->locate(A1, QStringLiteral("SU ")));
        QCOMPARE(t->fieldText(K), "su");
    }

    // The view keeps its order across its own writes without reading the
    // table again; whatever it did, a fresh open must list the same.
    // With many words the order is read as far as it is asked for: writes
    // land before, at and past the rows read so far, and the walk's moves
    // and jumps read on.
    void orderSurvivesManyWrites_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("more");
        QTest::newRow("our file") << int(Index::Ours) << 0;
        QTest::newRow("shell-made file") << int(Index::Shell) << 0;
        QTest::newRow("our file, read as asked") << int(Index::Ours) << 3000;
    }
    void orderSurvivesManyWrites() {
        QFETCH(int, index);
        QFETCH(int, more);
        const QStringList pool = {"ev",    "Ev",    "EV",   "ekmek", "çam", "Cam", "ılık", "Irmak",
                                  "iğne",  "İnek",  "âlem", "alem",  "kûr", "kür", "kur",  "",
                                  "şeker", "Şeker", "su",   "zil",   "1",   "'a",  "a b"};
        QStringList words = pool.mid(0, 8) << QString() << QString();
        const QStringList syllables = {"ka", "şe", "ğı", "mu", "Ze", "ça", "bö", "İr"};
        for (int i = 0; i < more; ++i)
            words << syllables[i % 8] + syllables[(i / 8) % 8] + syllables[(i / 64) % 8] +
                         QString::number(i % 3);
        // A blank headword stored by another program is listed in order; one
        // written here is refused and the walk goes on without it.
        openOn(words, Index(index));
        QRandomGenerator rng(7);
        for (int step = 0; step < 80; ++step) {
            const QString word = pool[rng.bounded(int(pool.size()))];
            if (step % 10 == 9)
                t->locate(K, syllables[rng.bounded(8)]);
            else if (step % 20 == 0 && more > 0)
                reopen(); // nothing past the first rows read yet
            else if (t->recordCount() > 0)
                t->moveTo(rng.bounded(t->recordCount()));
            switch (rng.bounded(4)) {
            case 0:
                t->insert();
                t->setFieldText(K, word);
                break;
            case 1:
                t->append();
                t->setFieldText(K, word);
                break;
            case 2:
                t->edit();
                t->setFieldText(K, word);
                break;
            default:
                if (t->recordCount() > 0)
                    t->remove();
            }
            const QString current = t->state() == State::Browse ? QString() : word;
            if (word.isEmpty() && (t->state() == State::Insert || t->modified())) {
                QVERIFY_THROWS_EXCEPTION(store::Error, t->post());
                t->cancel();
                continue;
            }
            t->post();
            if (!current.isNull())
                QCOMPARE(t->fieldText(K), current);
        }
        QCOMPARE(listed(*t), listedAfresh(tmp.path()));
    }

    // A jump far into a table whose order is not read yet reads a run of
    // rows around its word; moving across the run's edges and through the
    // rows between, paging, the ends, our writes and another program's
    // must all keep the rows and their numbers the engine's order. Steps:
    // "j@f" jumps to the word at f of the order, "p"/"n" prior/next, "+d"
    // moves by d, "home"/"end", "i@f" inserts a word sorting right after
    // the one at f, "e@f" changes the current word to one sorting there,
    // "d" deletes, "o@f" has another program insert one and refreshes, "r"
    // refreshes (the places counted kept while the file is as it was);
    // "xN" repeats a step N times.
    void jumpsFarBeforeTheOrderIsRead_data() {
        QTest::addColumn<QStringList>("steps");
        const auto steps = [](const char* s) {
            return QString::fromLatin1(s).split(QLatin1Char(' '));
        };
        QTest::newRow("back and on over both edges") << steps("j@.5 px70 nx140 +40 -200");
        QTest::newRow("equal keys over the edge ahead") << steps("jkar nx130");
        QTest::newRow("equal keys over the edge behind") << steps("jkara px130");
        QTest::newRow("the last word, the ends") << steps("jzzz n px3 end home end");
        QTest::newRow("the end before any jump") << steps("end px70 i@.999 d home end -100 px40");
        QTest::newRow("pages into the rows between") << steps("j@.6 -700 +1400 -3000 end");
        QTest::newRow("jumps elsewhere, behind and ahead")
            << steps("j@.6 j@.3 px70 j@.8 nx70 j@.6 px70");
        QTest::newRow("insert inside the run") << steps("j@.5 i@.5 px3 nx3");
        QTest::newRow("insert between the runs") << steps("j@.7 i@.4 j@.7 px70");
        QTest::newRow("insert past the run") << steps("j@.3 i@.8 j@.3 nx70");
        QTest::newRow("insert before the rows read") << steps("j@.5 i@.001 j@.5 px70");
        QTest::newRow("delete inside the run and before it")
            << steps("j@.5 d px2 d j@.01 d j@.5 px70");
        QTest::newRow("a word moved out of the run") << steps("j@.5 e@.2 j@.5 px70 e@.9");
        QTest::newRow("another program's insert, refreshed") << steps("j@.5 o@.4 j@.5 px70");
        QTest::newRow("places counted before a refresh")
            << steps("j@.5 j@.2 r j@.4 px70 i@.3 d d r j@.45 px70 j@.1 nx70");
    }
    void jumpsFarBeforeTheOrderIsRead() {
        QFETCH(QStringList, steps);
        t.reset();
        QFile::remove(tableFile(tmp.path()));
        makeTable(tmp.path(), manyWords());
        reopen();

        const auto order = [&] { return engineOrder(tmp.path()); };
        QStringList want = order();
        const auto here = [&] { return t->fieldText(K) + QLatin1Char('|') + t->fieldText(A1); };
        const auto wordAt = [&](const QString& at) {
            if (!at.startsWith(QLatin1Char('@')))
                return at;
            return want[int(at.mid(1).toDouble() * double(want.size()))].section(QLatin1Char('|'),
                                                                                 0, 0);
        };
        int serial = 0;
        for (const QString& step : steps) {
            const int times = step.contains(QLatin1Char('x')) ? step.section('x', 1).toInt() : 1;
            const QString what = step.section('x', 0, 0);
            for (int k = 0; k < times; ++k) {
                const int was = t->recNo();
                const int last = int(want.size()) - 1;
                int expect = -2; // a place not known beforehand
                const QString arg = what.mid(1);
                if (what.startsWith('j')) {
                    const QString text = wordAt(arg);
                    QVERIFY2(t->locate(K, text), qPrintable(text));
                    // The first row whose key is not below the text's.
                    const QByteArray key = store::sortKey(text);
                    const auto keyAt = [&](int r) {
                        return store::sortKey(want[r].section(QLatin1Char('|'), 0, 0));
                    };
                    QVERIFY(keyAt(t->recNo()).startsWith(key));
                    QVERIFY(t->recNo() == 0 || keyAt(t->recNo() - 1) < key);
                } else if (what == QLatin1String("p")) {
                    t->prior();
                    expect = qMax(0, was - 1);
                } else if (what == QLatin1String("n")) {
                    t->next();
                    expect = qMin(last, was + 1);
                } else if (what.startsWith('+') || what.startsWith('-')) {
                    t->moveBy(what.toInt());
                    expect = qBound(0, was + what.toInt(), last);
                } else if (what == QLatin1String("home")) {
                    t->first();
                    expect = 0;
                } else if (what == QLatin1String("end")) {
                    t->last();
                    expect = last;
                } else if (what.startsWith('i') || what.startsWith('e')) {
                    const QString word = wordAt(arg) + QStringLiteral("a");
                    const QString meaning = QStringLiteral("yeni %1").arg(++serial);
                    if (what.startsWith('i')) {
                        t->insert();
                        t->setFieldText(A1, meaning);
                    } else {
                        t->edit();
                    }
                    t->setFieldText(K, word);
                    t->post();
                    want = order();
                    QCOMPARE(t->fieldText(K), word);
                } else if (what == QLatin1String("d")) {
                    t->remove();
                    want = order();
                } else if (what == QLatin1String("r")) {
                    t->refresh();
                } else if (what.startsWith('o')) {
                    Other(tableFile(tmp.path()))
                        .exec(QStringLiteral("INSERT INTO lekvor_tablo (Kelime, Anlam1) VALUES "
                                             "('%1', 'başka')")
                                  .arg(wordAt(arg) + QStringLiteral("a")));
                    t->refresh();
                    want = order();
                }
                const QString at = QStringLiteral("after %1 (%2)").arg(step).arg(k);
                QVERIFY2(expect == -2 || t->recNo() == expect, qPrintable(at));
                QCOMPARE(t->recordCount(), int(want.size()));
                QVERIFY2(t->recNo() >= 0 && here() == want[t->recNo()], qPrintable(at));
            }
        }
        // Read whole from where it stands: the runs joined, nothing twice.
        QCOMPARE(listed(*t).join(QLatin1Char('\n')),
                 [&] {
                     QStringList w;
                     for (const QString& r : want)
                         w << r.section(QLatin1Char('|'), 0, 0);
                     return w;
                 }()
                     .join(QLatin1Char('\n')));
    }

    // Another program deletes rows between the first rows read and a run
    // read around a jump: read on before a refresh, no row shows twice,
    // and after it the order is the engine's.
    void runBeforeAnotherProgramsDeletes() {
        t.reset();
        QFile::remove(tableFile(tmp.path()));
        makeTable(tmp.path(), manyWords());
        reopen();
        const QStringList before = engineOrder(tmp.path());
        QVERIFY(t->locate(K, before[before.size() * 6 / 10].section(QLatin1Char('|'), 0, 0)));
        Other(tableFile(tmp.path()))
            .exec(QStringLiteral("DELETE FROM lekvor_tablo WHERE rowid IN (SELECT rowid FROM "
                                 "lekvor_tablo ORDER BY %1 LIMIT 200 OFFSET %2)")
                      .arg(store::orderBySql())
                      .arg(before.size() * 3 / 10));
        QStringList shown;
        for (int r = 0; r < t->recordCount(); ++r) {
            t->moveTo(r);
            if (!t->fieldText(A1).isEmpty())
                shown << t->fieldText(K) + QLatin1Char('|') + t->fieldText(A1);
        }
        QCOMPARE(QSet<QString>(shown.begin(), shown.end()).size(), shown.size());
        t->refresh();
        QStringList after;
        for (int r = 0; r < t->recordCount(); ++r)
            after << t->rowText(r, K) + QLatin1Char('|') + t->rowText(r, A1);
        QCOMPARE(after, engineOrder(tmp.path()));
    }

    // Once the idle reading begins, the whole order is read on a worker and
    // taken up when asked past the rows read: it is the order the idle
    // reading gives (blank headwords, equal keys). A write by the view
    // while the worker reads drops what it read; the reading is begun
    // again, and what is taken up then holds the write.
    void orderReadAheadIsTheIdleReadingsOrder_data() {
        QTest::addColumn<bool>("write");
        QTest::newRow("read whole") << false;
        QTest::newRow("the view writes meanwhile") << true;
    }
    void orderReadAheadIsTheIdleReadingsOrder() {
        QFETCH(bool, write);
        t.reset();
        QFile::remove(tableFile(tmp.path()));
        makeTable(tmp.path(), moreWords());
        reopen();
        const auto firstIdleSlice = [] {
            QTest::qSleep(700); // the idle reading begins half a second after opening
            QCoreApplication::processEvents();
        };
        // Asks for the last row, past the rows read, until the worker's
        // order is taken up (a busy machine may take a while), or, when
        // none should be, once the worker would be done if it still read.
        // No idle slice runs meanwhile, and only a screenful is read back
        // from the end: the worker's order alone makes the view's whole.
        const auto taken = [&](bool want) {
            for (int tries = 0; tries < (want ? 20 : 1); ++tries) {
                QTest::qSleep(1500);
                t->moveTo(t->recordCount() - 1);
                t->fieldText(K);
                if (t->holdsWholeOrder())
                    break;
            }
            return t->holdsWholeOrder() == want;
        };
        const auto rows = [&] {
            QStringList out;
            for (int r = 0; r < t->recordCount(); ++r)
                out << t->rowText(r, K) + QLatin1Char('|') + t->rowText(r, A1);
            return out;
        };
        firstIdleSlice();
        if (write) {
            t->insert();
            t->setFieldText(K, QStringLiteral("karaca"));
            t->setFieldText(A1, QStringLiteral("yeni"));
            t->post();
            QVERIFY(taken(false));
            firstIdleSlice();
        }
        QVERIFY(taken(true));
        QCOMPARE(t->recNo(), t->recordCount() - 1);
        const QStringList engine = engineOrder(tmp.path());
        QCOMPARE(rows(), engine);
        QCOMPARE(listedAfresh(tmp.path()).join(QLatin1Char('\n')),
                 listed(*t).join(QLatin1Char('\n')));
        QVERIFY(engine.contains(QStringLiteral("karaca|yeni")) == write);
    }
};

QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
