// The search window against a word table in Data beside this test program
// (its own directory, so no other test shares it).
#include "../kit/kit_data_fixture.h"
#include "store/datadir.h"
#include "ui/kit/dbgrid.h"
#include "ui/kit/dbmemo.h"
#include "ui/kit/guard.h"
#include "ui/kit/statusbar.h"
#include "ui/search/ara_form.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// The status line is compared whole, so the two blanks before the colon matter.
const QString kCount = QStringLiteral("Listelenen Kayıt  : ");

// Each row is a word and its two meanings. The rows are out of order on purpose of the checks:
// "evren" stands before "evli" here but is listed after it. Adding a word can change the expected
// lists and counts in several slots.
const QList<datafix::Word> kWords = {
    {"ev", "oturulan yapı", "yuva; aile"},
    {"evet", "onay sözü", ""},
    {"evren", "kâinat", "bütün varlıklar"},
    {"evli", "evlenmiş", ""},
    {"ekler", "ek'in çoğulu", ""},
    {"abc", "alfabe", ""},
    {"abla", "büyük kız kardeş", "yuva sahibi"},
    {"abece", "alfabe", ""},
    {"ateş", "alev", ""},
    {" akşam", "gün batımı", ""},
    {"İstanbul", "şehir", ""},
    {"ıslak", "nemli", ""},
    {"islim", "buhar", ""},
    {"çam", "ağaç", ""},
    {"Çanta", "torba", ""},
    {"o'nun", "onun", ""},
    {"\"alıntı\"", "aktarma", ""},
    {"yurt", "yuva, ev", "yuva yeri"},
    {"kâğıt", "yazı yaprağı", ""},
    {"hâlâ", "şimdiye kadar", ""},
    {"hala", "babanın kız kardeşi", "HÂLÂ değil"},
    {"kâr", "kazanç", ""},
    {"kar", "yağan beyaz", ""},
};

} // namespace

// Drives one search window through its edit box, grid, meaning boxes and status line, against a
// table written from kWords. The slots run in the order they are declared and share the window:
// creation() builds it and writes the table, so the later ones depend on it. A search starts from
// a change of the text, with the window's tag choosing between words (0) and meanings (1). Error
// messages gather in a list, which a slot expecting one must empty again, because later slots
// check that it is empty.
class SearchWindow : public QObject {
    Q_OBJECT

private:
    // Null until creation() runs, and replaced once inside it. The accessors below look the
    // controls up on every call, so they never hold on to those of the earlier window.
    std::unique_ptr<Tara_form> form;
    QStringList errors;

    QLineEdit* edit() const { return form->findChild<QLineEdit*>("Edit1"); }
    kit::DBGrid* grid() const { return form->findChild<kit::DBGrid*>("DBGrid2"); }
    // n is 1 or 2, for the first or second meaning; another number finds no box and gives null.
    kit::DBMemo* memo(int n) const {
        return form->findChild<kit::DBMemo*>(QString("DBMemo%1").arg(n));
    }
    QString status() const { return form->findChild<kit::StatusBar*>("StatusBar1")->panelText(0); }
    QLabel* modeLabel() const { return form->findChild<QLabel*>("Label2"); }

    // Reads the first column of the grid's model from top to bottom, so the tests compare what the
    // list shows, in its order.
    QStringList listed() const {
        QStringList out;
        const QAbstractItemModel* m = grid()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 0).data().toString();
        return out;
    }

    QString dataDir() const { return store::dataDirectory(); }

    // The mode is set first because changing the text is what runs the search.
    void search(const QString& text, int mode) {
        form->setTag(mode);
        // QLineEdit reports a change only when the text differs. A single letter comes first,
        // which lists nothing, so the wanted text counts as new even if it was already there.
        edit()->setText(text == "x" ? "y" : "x"); // a change even to the empty text
        edit()->setText(text);
    }

    bool activate() { return datafix::activate(form.get()); }

    // Shows the window modally; act runs once it is up, and a late timer
    // closes it should a check fail inside the nested loop.
    void showModal(const std::function<void()>& act) {
        // A zero timer fires only once an event loop runs, here the one inside showModal. Both
        // timers are tied to the form and cannot fire after it is gone.
        QTimer::singleShot(0, form.get(), act);
        QTimer::singleShot(20000, form.get(), [this] { form->close(); });
        form->showModal();
    }

private slots:
    void initTestCase() {
        // Errors are collected here, where a slot can count them and go on.
        kit::setErrorHandler([this](const QString& m) { errors << m; });
        // Clears what an earlier run may have left, as the first half of creation() needs the
        // table to be missing.
        QDir(dataDir()).removeRecursively();
    }

    void cleanupTestCase() {
        // The window goes first, so its query is gone before the table's files are removed.
        form.reset();
        QDir(dataDir()).removeRecursively();
    }

    // Creation opens the empty statement; a missing table gives one error
    // and leaves the window usable: the next search opens the view.
    void creation() {
        // No table exists yet: opening the query fails once, and the window is built all the same.
        form = std::make_unique<Tara_form>();
        form->created();
        QCOMPARE(errors.size(), 1);
        QVERIFY(!form->Query1->active());
        QCOMPARE(status(), QString());

        errors.clear();
        // With the table in place a second window is made, and this is the one the remaining slots
        // use.
        datafix::makeTable(dataDir(), kWords);
        form = std::make_unique<Tara_form>();
        form->created();
        QVERIFY(errors.isEmpty());
        QVERIFY(form->Query1->active());
        QCOMPARE(form->Query1->recordCount(), 0);
        // The condition is never true, so the query is open but has no rows.
        QCOMPARE(form->Query1->sql(), QString("select * from lekvor_tablo where 1=2"));
        // Still empty although the query is open: the count appears only after a search.
        QCOMPARE(status(), QString());
        QCOMPARE(modeLabel()->text(), QString("Kelimeye göre ara..."));
    }

    // In mode 0 the text must begin the word; in mode 1 it may stand anywhere in either meaning.
    // The word lists are in the order of the grid, not of kWords.
    void searches_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words"); // in the list's order
        QTest::addColumn<bool>("ran");          // a query ran

        const QStringList none;
        QTest::newRow("empty") << 0 << "" << none << false;
        // A search needs at least two characters in either mode; below that no query runs and the
        // list is empty.
        QTest::newRow("one letter") << 0 << "a" << none << false;
        QTest::newRow("one letter by meaning") << 1 << "a" << none << false;
        // The blank counts as a character, so this is long enough, and it has to match the blank
        // that begins the word.
        QTest::newRow("blank and letter") << 0 << " a" << QStringList{" akşam"} << true;
        QTest::newRow("two letters") << 0 << "ab" << QStringList{"abc", "abece", "abla"} << true;
        // Only a lone star lists everything. Two stars are searched for as they stand, so a query
        // runs and finds nothing.
        QTest::newRow("two stars") << 0 << "**" << none << true;
        // The percent sign stands for any run of characters: "abece" fits as a, b, e and "ateş" as
        // a, t, e.
        QTest::newRow("percent") << 0 << "a%e" << QStringList{"abece", "ateş"} << true;
        // The underscore stands for exactly one character, k in "ekler" and v in "evli"; "evet"
        // has no l in third place.
        QTest::newRow("underscore") << 0 << "e_l" << QStringList{"ekler", "evli"} << true;
        // The apostrophe has to reach the search as part of the text and not end a quoted SQL
        // string.
        QTest::newRow("apostrophe") << 0 << "o'" << QStringList{"o'nun"} << true;
        QTest::newRow("quotation mark") << 0 << "\"a" << QStringList{"\"alıntı\""} << true;
        QTest::newRow("capital I")
            << 0 << "IS" << QStringList{"ıslak", "islim", "İstanbul"} << true;
        QTest::newRow("Turkish capital") << 0 << "ÇA" << QStringList{"çam", "Çanta"} << true;
        // "yurt" has the text in both meanings and is still listed once.
        QTest::newRow("meaning, either or both")
            << 1 << "yuva" << QStringList{"abla", "ev", "yurt"} << true;
        QTest::newRow("meaning, capitals") << 1 << "ALFA" << QStringList{"abc", "abece"} << true;
        QTest::newRow("meaning, apostrophe") << 1 << "k'i" << QStringList{"ekler"} << true;
        QTest::newRow("circumflex left out") << 0 << "kağıt" << QStringList{"kâğıt"} << true;
        QTest::newRow("plain and circumflex, plain first")
            << 0 << "hala" << QStringList{"hala", "hâlâ"} << true;
        // The plain word comes first here too, so the order does not depend on which spelling was
        // typed.
        QTest::newRow("circumflex finds the plain word")
            << 0 << "kâr" << QStringList{"kar", "kâr"} << true;
        QTest::newRow("circumflex capital") << 0 << "HÂ" << QStringList{"hala", "hâlâ"} << true;
        // The circumflex does not move a word to the end: "kâğıt" precedes "kar" because ğ comes
        // before r.
        QTest::newRow("circumflex words in their place")
            << 0 << "KA" << QStringList{"kâğıt", "kar", "kâr"} << true;
        QTest::newRow("meaning, circumflex left out")
            << 1 << "kainat" << QStringList{"evren"} << true;
        QTest::newRow("meaning, circumflex capitals") << 1 << "HÂLÂ" << QStringList{"hala"} << true;
        // The word "ev" itself is absent, as neither of its meanings contains the text. "ateş" is
        // found through "alev".
        QTest::newRow("meaning is not the word")
            << 1 << "ev" << QStringList{"ateş", "evli", "yurt"} << true;
    }

    // The statement per mode and text, seen in what is listed and counted.
    void searches() {
        QFETCH(int, mode);
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QFETCH(bool, ran);

        search(text, mode);
        QVERIFY(errors.isEmpty());
        QCOMPARE(listed(), words);
        // The count is written even when no query ran, and then reads 0.
        QCOMPARE(status(), kCount + QString::number(words.size()));
        QCOMPARE(form->Query1->active(), ran);
        // Text that is too short also clears the statement, so nothing of the previous search is
        // left in the query.
        if (!ran)
            QVERIFY(form->Query1->sql().isEmpty());
        QCOMPARE(edit()->text(), text);
    }

    void listAllInEitherMode() {
        for (int mode : {0, 1}) {
            search("*", mode);
            const QStringList all = listed();
            QCOMPARE(all.size(), kWords.size());
            // The blank at the start of this word sorts before letters and quotation marks.
            QCOMPARE(all.first(), QString(" akşam"));
            QCOMPARE(all.last(), QString("yurt"));
            QCOMPARE(status(), kCount + QString::number(kWords.size()));
        }
    }

    // The meaning boxes show the current row's meanings and follow the list.
    void meaningsFollowTheList() {
        search("ev", 0);
        // Sorted, not in table order: the record numbers, counted from 0, are 0 for "ev" up to 3
        // for "evren". The steps below rely on this.
        QCOMPARE(listed(), (QStringList{"ev", "evet", "evli", "evren"}));
        QCOMPARE(memo(1)->toPlainText(), QString("oturulan yapı"));
        QCOMPARE(memo(2)->toPlainText(), QString("yuva; aile"));

        QVERIFY(activate());
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_End);
        QCOMPARE(form->Query1->recNo(), 3);
        QCOMPARE(memo(1)->toPlainText(), QString("kâinat"));
        // From record 3 this goes to record 2, "evli", whose second meaning is empty, so the
        // second box must be cleared and not keep old text.
        QTest::keyClick(grid(), Qt::Key_Left); // acts as Up in whole-row selection
        QCOMPARE(memo(1)->toPlainText(), QString("evlenmiş"));
        QCOMPARE(memo(2)->toPlainText(), QString());
        QTest::keyClick(grid(), Qt::Key_Right);
        QTest::keyClick(grid(), Qt::Key_Down); // on the last row: nothing to add
        // Neither this key nor the delete after it may change the table: four rows remain, the
        // record stays at 3 and the query stays in browse state.
        QTest::keyClick(grid(), Qt::Key_Insert);
        QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(listed().size(), 4);
        QCOMPARE(form->Query1->recNo(), 3);
        QCOMPARE(form->Query1->state(), store::State::Browse);
        QTest::keyClick(grid(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(memo(1)->toPlainText(), QString("oturulan yapı"));
        QCOMPARE(grid()->currentIndex().row(), 0);

        // The mouse moves the record as well.
        const QRect third = grid()->visualRect(grid()->model()->index(2, 0));
        // The click goes to the viewport because visualRect gives its coordinates there.
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, third.center());
        QCOMPARE(form->Query1->recNo(), 2);
        QCOMPARE(memo(1)->toPlainText(), QString("evlenmiş"));
        form->hide();
    }

    void clearingEmptiesEverything() {
        search("ev", 0);
        QVERIFY(!memo(1)->toPlainText().isEmpty());
        // One letter is too short for a search, so the old results must go instead of staying
        // under the new text.
        edit()->setText("e");
        QVERIFY(listed().isEmpty());
        QVERIFY(memo(1)->toPlainText().isEmpty());
        QVERIFY(memo(2)->toPlainText().isEmpty());
        QCOMPARE(status(), kCount + "0");
        QVERIFY(!form->Query1->active());
    }

    // A search that fails: the error reaches the error box, nothing is
    // listed, the status line and the text stay; the next change tries again.
    void failureKeepsStatusAndText() {
        search("ab", 0);
        QCOMPARE(status(), kCount + "3");
        const QString file = datafix::tableFile(dataDir());
        // With the table file out of the way the next search cannot open it.
        QVERIFY(QFile::rename(file, file + ".away"));

        edit()->setText("abc");
        // Put back before the checks, so that a failing one does not leave the later slots without
        // a table.
        QFile::rename(file + ".away", file);
        QCOMPARE(errors.size(), 1);
        errors.clear();
        QVERIFY(!form->Query1->active());
        QVERIFY(listed().isEmpty());
        QVERIFY(memo(1)->toPlainText().isEmpty());
        // Still the 3 of "ab". A search for "abc" that had worked would have written 1.
        QCOMPARE(status(), kCount + "3");
        QCOMPARE(edit()->text(), QString("abc"));

        edit()->setText("abe");
        QVERIFY(errors.isEmpty());
        QCOMPARE(listed(), QStringList{"abece"});
        QCOMPARE(status(), kCount + "1");
    }

    // A change of the text handled during the pending-events step runs its
    // own search; the older search then stops, so the newest text wins.
    void newestTextWins() {
        // Emptied first so that "ev" is a change, and before the counter is connected so that this
        // change is not counted.
        edit()->clear();
        int runs = 0;
        // The connection is tied to this local object and ends with the slot, so the lambda cannot
        // reach a counter that no longer exists.
        QObject counter;
        connect(edit(), &QLineEdit::textChanged, &counter, [&] { ++runs; });
        // Queued before the text is set, so the call is waiting when the search for "ev" handles
        // pending events. "evr" is then set in the middle of that search.
        QMetaObject::invokeMethod(
            edit(), [this] { edit()->setText("evr"); }, Qt::QueuedConnection);
        edit()->setText("ev");
        QCOMPARE(runs, 2);
        QCOMPARE(edit()->text(), QString("evr"));
        // "ev" alone would list four words. One word shows that the older search did not write its
        // result over the newer one.
        QCOMPARE(listed(), QStringList{"evren"});
        QCOMPARE(status(), kCount + "1");
        QCOMPARE(memo(1)->toPlainText(), QString("kâinat"));
    }

    // A close asked for during the step takes effect after the search.
    void closeDuringTheStepFinishesTheSearch() {
        edit()->clear();
        bool visibleAfterSearch = false;
        showModal([&] {
            // The click is queued and so arrives while the search for "ab" is handling pending
            // events, not before it starts.
            QMetaObject::invokeMethod(
                form->findChild<QPushButton*>("Button1"),
                [this] { form->findChild<QPushButton*>("Button1")->click(); },
                Qt::QueuedConnection);
            edit()->setText("ab");
            // Read directly after setText returns, when the search is over: the window must still
            // be up, and closes only afterwards.
            visibleAfterSearch = form->isVisible();
        });
        QVERIFY(visibleAfterSearch);
        QVERIFY(!form->isVisible());
        QCOMPARE(status(), kCount + "3");
        QCOMPARE(listed().size(), 3);
    }

    // Hiding and showing keeps the text, the list, its current row and the
    // status; only the mode label follows the mode. The text is selected, so
    // typing replaces it.
    void stateKeptAcrossShowings() {
        form->setTag(0);
        showModal([&] {
            // The text left from before is selected when the window appears, so these letters
            // replace it.
            QTest::keyClicks(edit(), "ev");
            grid()->setFocus();
            QTest::keyClick(grid(), Qt::Key_Down);
            QTest::keyClick(grid(), Qt::Key_Escape); // closes from any control
        });
        QCOMPARE(form->Query1->recNo(), 1);

        form->setTag(1);
        QString label, selected, focus;
        QStringList words;
        int row = -1;
        // Values are copied out and compared after the window has closed, since a failing check in
        // here would leave only the lambda.
        showModal([&] {
            label = modeLabel()->text();
            selected = edit()->selectedText();
            focus = form->focusWidget() ? form->focusWidget()->objectName() : QString();
            words = listed();
            row = grid()->currentIndex().row();
            QTest::keyClicks(form->focusWidget(), "x");
            form->close();
        });
        QCOMPARE(label, QString("İçeriğe göre ara..."));
        QCOMPARE(selected, QString("ev"));
        QCOMPARE(focus, QString("Edit1"));
        // The mode is now 1, and "ev" searched by meaning would list "ateş", "evli" and "yurt".
        // The old list shows that changing the mode and showing the window start no search.
        QCOMPARE(words, (QStringList{"ev", "evet", "evli", "evren"}));
        QCOMPARE(row, 1);
        // The typed letter replaced the text and cleared the list.
        QCOMPARE(edit()->text(), QString("x"));
        QVERIFY(listed().isEmpty());
        QCOMPARE(status(), kCount + "0");
        // Back to word mode, so this slot leaves the shared window as it found it.
        form->setTag(0);
    }

    void enterAndEscapeClose_data() {
        QTest::addColumn<QString>("control");
        // Keys are stored as int and turned back into Qt::Key when used, because the stored type
        // must be the one QFETCH asks for.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("closes");
        QTest::newRow("Enter in the search box") << "Edit1" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter in the list") << "DBGrid2" << int(Qt::Key_Return) << true;
        QTest::newRow("Enter on the button") << "Button1" << int(Qt::Key_Return) << true;
        // The one case that stays open: Enter belongs to the meaning box, while Escape closes from
        // there as well.
        QTest::newRow("Enter in a meaning box") << "DBMemo1" << int(Qt::Key_Return) << false;
        QTest::newRow("Escape in the search box") << "Edit1" << int(Qt::Key_Escape) << true;
        QTest::newRow("Escape in the list") << "DBGrid2" << int(Qt::Key_Escape) << true;
        QTest::newRow("Escape in a meaning box") << "DBMemo2" << int(Qt::Key_Escape) << true;
    }

    void enterAndEscapeClose() {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(bool, closes);
        search("ev", 0);
        // Closes the window when the key did not.
        QTimer fallback;
        fallback.setSingleShot(true);
        bool fellBack = false;
        // Records that the key left the window open, and closes it so that showModal can return.
        connect(&fallback, &QTimer::timeout, form.get(), [&] {
            fellBack = true;
            form->close();
        });
        showModal([&] {
            auto* w = form->findChild<QWidget*>(control);
            w->setFocus();
            QTest::keyClick(w, Qt::Key(key));
            // Started after the key. A window expected to close gets five seconds, so a slow
            // machine does not fail it; one expected to stay needs only a short wait.
            fallback.start(closes ? 5000 : 300);
        });
        QCOMPARE(!fellBack, closes);
        QCOMPARE(listed().size(), 4); // closing changes nothing
    }

    void tabOrder() {
        QVERIFY(activate());
        memo(1)->setFocus();
        QStringList order{form->focusWidget()->objectName()};
        // Five steps through five controls must end where they began, so the order is a closed
        // ring and Tab leaves the meaning boxes.
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(form->focusWidget(), Qt::Key_Tab);
            order << form->focusWidget()->objectName();
        }
        // Hidden before the comparison, so a failure does not leave the window open for the next
        // slot.
        form->hide();
        QCOMPARE(order,
                 (QStringList{"DBMemo1", "DBMemo2", "Edit1", "Button1", "DBGrid2", "DBMemo1"}));
    }

    // The meaning boxes: caret, selection and copy work; nothing typed, cut,
    // pasted or deleted changes the text.
    void meaningBoxesAreReadOnly() {
        search("ev", 0);
        QVERIFY(activate());
        kit::DBMemo* m = memo(1);
        m->setFocus();
        const QString before = m->toPlainText();
        QTest::keyClick(m, Qt::Key_Home);
        QTest::keyClick(m, Qt::Key_Right);
        QCOMPARE(m->textCursor().position(), 1);

        // Gives the paste below something to insert, so an unchanged box proves that pasting was
        // refused.
        QApplication::clipboard()->setText("yapıştır");
        QTest::keyClicks(m, "xyz");
        // A letter outside ASCII, sent as the event's text without a key code, so it tests the way
        // in by text alone.
        QTest::sendKeyEvent(QTest::Click, m, Qt::Key_unknown, QString("ş"), Qt::NoModifier);
        QTest::keyClick(m, Qt::Key_Delete);
        QTest::keyClick(m, Qt::Key_Backspace);
        QTest::keyClick(m, Qt::Key_Return);
        QTest::keyClick(m, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(m, Qt::Key_A, Qt::ControlModifier);
        // Everything is selected at this point, so a cut that worked would empty the box.
        QTest::keyClick(m, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(m->toPlainText(), before);
        QCOMPARE(form->Query1->state(), store::State::Browse);
        QVERIFY(form->isVisible()); // Enter stayed in the box

        QTest::keyClick(m, Qt::Key_C, Qt::ControlModifier);
        // The selection survived the cut, so the copy gives the whole meaning and replaces the
        // word put on the clipboard above.
        QCOMPARE(QApplication::clipboard()->text(), before);
        form->hide();
    }

    // A screen reader reaches the listed words and the status line through
    // the standard accessible interfaces.
    void accessible() {
        search("ab", 0);
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid());
        QVERIFY(list);
        QCOMPARE(list->text(QAccessible::Name), QString("Bulunan kelimeler"));
        QAccessibleTableInterface* table = list->tableInterface();
        QVERIFY(table);
        QCOMPARE(table->rowCount(), 3);
        // Row 1 is the second of "abc", "abece", "abla": a reader meets the same order as the list
        // on screen.
        QCOMPARE(table->cellAt(1, 0)->text(QAccessible::Name), QString("abece"));

        auto* bar = form->findChild<kit::StatusBar*>("StatusBar1");
        // The panel is asked, not the bar, because it is the panel that carries the status text as
        // its name.
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(bar->panel(0));
        QCOMPARE(line->text(QAccessible::Name), kCount + "3");
        QVERIFY(!line->text(QAccessible::Description).isEmpty());
    }
};

QTEST_MAIN(SearchWindow)
#include "tst_search_window.moc"
