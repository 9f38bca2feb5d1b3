// The word entry window against word tables in Data beside this test program
// (its own directory, so no other test shares it): the grid, memos and bar
// driven by keys and clicks, the jump, the closed and read-only views, a
// refused post, a word another program locks or deletes, and the program's
// end.
#include "../kit/kit_data_fixture.h"
#include "../store/fixture.h"
#include "../store/tabledriver.h"
#include "store/datadir.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/dbgrid.h"
#include "ui/kit/dbmemo.h"
#include "ui/kit/dbnavigator.h"
#include "ui/kit/guard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using Nav = kit::DBNavigator;
using store::State;

namespace {

const QList<datafix::Word> kFruits = {
    {"armut", "meyve", "ağaç"}, {"elma", "meyve", "kırmızı"}, {"kiraz", "meyve", ""}};

char stateLetter(State s) {
    switch (s) {
    case State::Browse:
        return 'B';
    case State::Edit:
        return 'E';
    case State::Insert:
        return 'I';
    case State::Inactive:
        break;
    }
    return '-';
}

} // namespace

class EntryWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<Tgiris_form> form;
    QStringList errors;

    kit::DBGrid* grid() const { return form->findChild<kit::DBGrid*>("DBGrid1"); }
    kit::DBMemo* memo(int n) const {
        return form->findChild<kit::DBMemo*>(QString("DBMemo%1").arg(n));
    }
    Nav* nav() const { return form->findChild<Nav*>("DBNavigator1"); }
    QLineEdit* jumpBox() const { return form->findChild<QLineEdit*>("Edit1"); }
    QPushButton* pushButton(const char* name) const { return form->findChild<QPushButton*>(name); }
    store::Table* table() const { return form->Table1; }
    QString kelime() const { return table()->fieldText("Kelime"); }

    static QString dataDir() { return store::dataDirectory(); }

    // A fresh table and window; the window shown and active, the grid
    // focused, as at the first showing.
    void open(const QList<datafix::Word>& words) {
        form.reset(); // lets go of the old table
        QDir(dataDir()).removeRecursively();
        datafix::makeTable(dataDir(), words);
        form = std::make_unique<Tgiris_form>();
        form->created();
        QVERIFY(datafix::activate(form.get()));
        QTRY_COMPARE(QApplication::focusWidget(), grid());
    }

    // The headwords as stored now, in the view's order.
    QStringList stored() const {
        store::Table t("Check");
        t.setDatabaseName(dataDir());
        t.open();
        QStringList out;
        for (int r = 0; r < t.recordCount(); ++r)
            out << t.rowText(r, "Kelime");
        return out;
    }

    // Answers the next message box; notes it for the caller.
    void answerNextBox(QMessageBox::StandardButton answer, QMessageBox** seen = nullptr,
                       QRect* geometry = nullptr) {
        QTimer::singleShot(0, this, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (seen) {
                QCOMPARE(box->windowTitle(), QString("Confirm"));
                QCOMPARE(box->text(), QString("Delete record?"));
                QCOMPARE(box->icon(), QMessageBox::Question);
                QCOMPARE(box->defaultButton(), box->button(QMessageBox::Ok));
                QCOMPARE(box->escapeButton(), box->button(QMessageBox::Cancel));
                *seen = box;
            }
            if (geometry)
                *geometry = box->frameGeometry();
            box->button(answer)->click();
        });
    }

    // Typing goes to whatever has the focus, letter by letter, as a keyboard
    // would send Turkish letters too.
    static void type(const QString& text) {
        for (QChar c : text) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY2(focus, qPrintable(text));
            QTest::sendKeyEvent(QTest::Click, focus, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }

    // One step of a sequence:
    //   Up Down End Home Ins F2 Enter Esc Tab   a key to the focused control
    //   CtrlDel+ok CtrlDel+cancel               Ctrl+Delete, answering the question
    //   t:text                                  typed into the focused control
    //   m1:text                                 the first memo focused, typed into
    //   [Next] [Delete+ok] ...                  a click on a bar button
    //   git:text                                the text in the jump box, "Git" clicked
    void step(const QString& s) {
        static const QHash<QString, Qt::Key> keys = {
            {"Up", Qt::Key_Up},         {"Down", Qt::Key_Down},      {"End", Qt::Key_End},
            {"Home", Qt::Key_Home},     {"Ins", Qt::Key_Insert},     {"F2", Qt::Key_F2},
            {"Enter", Qt::Key_Return},  {"Tab", Qt::Key_Tab},        {"Esc", Qt::Key_Escape},
            {"PgDn", Qt::Key_PageDown}, {"Bksp", Qt::Key_Backspace},
        };
        QWidget* focus = QApplication::focusWidget();
        QVERIFY2(focus, qPrintable(s));
        if (keys.contains(s)) {
            QTest::keyClick(focus, keys[s]);
            // Escape also closes the window; show it again for the next step.
            if (s == "Esc") {
                QVERIFY(!form->isVisible());
                QVERIFY(datafix::activate(form.get()));
            }
        } else if (s.startsWith("CtrlDel+")) {
            answerNextBox(s.endsWith("ok") ? QMessageBox::Ok : QMessageBox::Cancel);
            QTest::keyClick(focus, Qt::Key_Delete, Qt::ControlModifier);
            // The window asked from is active again, the focus in the grid.
            QVERIFY(QTest::qWaitFor([this] {
                QWidget* now = QApplication::focusWidget();
                return now && (now == grid() || grid()->isAncestorOf(now));
            }));
        } else if (s.startsWith("t:")) {
            type(s.mid(2));
        } else if (s.startsWith("m1:")) {
            memo(1)->setFocus();
            type(s.mid(3));
        } else if (s.startsWith('[')) {
            const QString name = s.mid(1, s.indexOf(']') - 1).section('+', 0, 0);
            if (s.contains('+'))
                answerNextBox(s.contains("+ok") ? QMessageBox::Ok : QMessageBox::Cancel);
            auto* b = nav()->findChild<QToolButton*>(name);
            QVERIFY2(b && b->isEnabled(), qPrintable(s));
            QTest::mouseClick(b, Qt::LeftButton);
        } else if (s.startsWith("git:")) {
            jumpBox()->setText(s.mid(4));
            QTest::mouseClick(pushButton("Button2"), Qt::LeftButton);
        } else {
            QFAIL(qPrintable("unknown step " + s));
        }
    }

private slots:
    void initTestCase() {
        kit::setErrorHandler([this](const QString& m) { errors << m; });
        QDir(dataDir()).removeRecursively();
    }
    void cleanup() { QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n'))); }
    void cleanupTestCase() {
        form.reset();
        QDir(dataDir()).removeRecursively();
    }

    // Without the table the view stays closed: one error at creation, empty
    // controls, a bar of disabled buttons, and the jump reports the closed
    // view.
    void closedView() {
        QDir(dataDir()).removeRecursively();
        form = std::make_unique<Tgiris_form>();
        form->created();
        QCOMPARE(errors.size(), 1);
        errors.clear();
        QVERIFY(!table()->active());
        QCOMPARE(grid()->model()->rowCount(), 0);
        QCOMPARE(memo(1)->toPlainText(), QString());
        for (int i = 0; i < Nav::kButtons; ++i)
            QVERIFY(!nav()->button(Nav::Button(i))->isEnabled());

        QVERIFY(datafix::activate(form.get()));
        QTest::keyClick(grid(), Qt::Key_Insert);
        type("x");
        QVERIFY(errors.isEmpty());
        jumpBox()->setText("a");
        QTest::mouseClick(pushButton("Button2"), Qt::LeftButton);
        QCOMPARE(errors, QStringList{"Table1: Cannot perform this operation on a closed dataset"});
        errors.clear();
    }

    // The window as described: caption, size, controls in place, the grid
    // without a title row and its column as wide as the field, the bar
    // flat, focus-free and without tooltips, everything named for a screen
    // reader.
    void layout() {
        open(kFruits);
        QCOMPARE(form->windowTitle(), QString("Bilgi Giriş Ekranı"));
        QCOMPARE(form->size(), QSize(338, 350));
        QCOMPARE(form->findChild<QLabel*>("Label3")->text(), QString("Ansiklopedik Sarvelik"));
        QCOMPARE(pushButton("Button1")->text(), QString("K a p a t"));
        QVERIFY(pushButton("Button1")->isDefault());
        QCOMPARE(pushButton("Button2")->text(), QString("Git"));
        QCOMPARE(grid()->geometry(), QRect(2, 71, 167, 241));
        QCOMPARE(nav()->geometry(), QRect(5, 315, 330, 33));
        QVERIFY(!grid()->horizontalHeader()->isVisible());
        QVERIFY(grid()->verticalHeader()->isVisible());
        QCOMPARE(grid()->columnWidth(0), 40 * grid()->fontMetrics().horizontalAdvance('0') + 4);
        QVERIFY(grid()->horizontalScrollBar()->isVisible()); // to see the rest of a long word
        QCOMPARE(memo(1)->toPlainText(), QString("meyve"));
        QCOMPARE(memo(2)->toPlainText(), QString("ağaç"));
        QCOMPARE(memo(1)->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QCOMPARE(memo(1)->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        const QStringList names = {"İlk kayıt",  "Önceki kayıt", "Sonraki kayıt", "Son kayıt",
                                   "Kayıt ekle", "Kaydı sil",    "Kaydı düzenle", "Kaydet",
                                   "Vazgeç",     "Yenile"};
        for (int i = 0; i < Nav::kButtons; ++i) {
            QToolButton* b = nav()->button(Nav::Button(i));
            QCOMPARE(b->geometry(), QRect(33 * i, 0, 33, 33));
            QVERIFY(b->autoRaise());
            QCOMPARE(b->focusPolicy(), Qt::NoFocus);
            QVERIFY(b->toolTip().isEmpty());
            QCOMPARE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), names[i]);
        }
        QVERIFY(nav()->button(Nav::nbNext)->autoRepeat());

        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid());
        QCOMPARE(list->text(QAccessible::Name), QString("Kelimeler"));
        QCOMPARE(list->tableInterface()->rowCount(), 3);
        QCOMPARE(list->tableInterface()->cellAt(1, 0)->text(QAccessible::Name), QString("elma"));
        QCOMPARE(QAccessible::queryAccessibleInterface(memo(2))->text(QAccessible::Name),
                 QString("İkinci anlam"));
    }

    // Tab runs grid, memos, "K a p a t", jump box, "Git" and round again;
    // a bar click leaves the focus where it was.
    void tabOrder() {
        open(kFruits);
        const QList<QWidget*> order = {
            memo(1), memo(2), pushButton("Button1"), jumpBox(), pushButton("Button2"), grid()};
        for (QWidget* next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(grid(), Qt::Key_Tab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), pushButton("Button2"));
        QTest::mouseClick(nav()->button(Nav::nbNext), Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), pushButton("Button2"));
        QCOMPARE(table()->recNo(), 1);
    }

    void sequences_data() {
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("state"); // B, E or I
        QTest::addColumn<int>("recNo");
        QTest::addColumn<QString>("current"); // Kelime of the current record
        QTest::addColumn<QString>("stored");  // headwords as stored, in order

        const QString all = "armut elma kiraz";
        // Keys in the grid.
        QTest::newRow("Down") << "Down"
                              << "B" << 1 << "elma" << all;
        QTest::newRow("Down on the last appends") << "End Down"
                                                  << "I" << 3 << "" << all;
        QTest::newRow("untouched new last dropped by Up") << "End Down Up"
                                                          << "B" << 2 << "kiraz" << all;
        QTest::newRow("untouched new last stays on Down") << "End Down Down"
                                                          << "I" << 3 << "" << all;
        QTest::newRow("typed new last posted by Up") << "End Down t:zil Up"
                                                     << "B" << 2 << "kiraz"
                                                     << "armut elma kiraz zil";
        QTest::newRow("Insert before the current") << "Down Ins"
                                                   << "I" << 1 << "" << all;
        QTest::newRow("untouched insert, Up") << "Down Ins Up"
                                              << "B" << 0 << "armut" << all;
        QTest::newRow("untouched insert, Down") << "Down Ins Down"
                                                << "B" << 1 << "elma" << all;
        QTest::newRow("Enter writes, does not post") << "Ins t:ayva Enter"
                                                     << "I" << 0 << "ayva" << all;
        QTest::newRow("a move posts the new record") << "Ins t:ayva Down"
                                                     << "B" << 2 << "elma"
                                                     << "armut ayva elma kiraz";
        QTest::newRow("typing replaces the headword") << "t:ayva Enter"
                                                      << "E" << 0 << "ayva" << all;
        QTest::newRow("a move counts from the posted record's place") << "t:zeytin Up"
                                                                      << "B" << 1 << "kiraz"
                                                                      << "elma kiraz zeytin";
        QTest::newRow("F2 then typing replaces") << "F2 t:pera Down"
                                                 << "B" << 2 << "pera"
                                                 << "elma kiraz pera";
        QTest::newRow("Escape undoes the cell") << "t:x Esc"
                                                << "E" << 0 << "armut" << all;
        QTest::newRow("second Escape cancels") << "t:x Esc Esc"
                                               << "B" << 0 << "armut" << all;
        QTest::newRow("Escape in a new record keeps it") << "Ins t:yeni Esc"
                                                         << "I" << 0 << "" << all;
        QTest::newRow("... and the first move drops it") << "Ins t:yeni Esc Down"
                                                         << "B" << 0 << "armut" << all;
        QTest::newRow("Ctrl+Delete, Cancel") << "CtrlDel+cancel"
                                             << "B" << 0 << "armut" << all;
        QTest::newRow("Ctrl+Delete, OK") << "Down CtrlDel+ok"
                                         << "B" << 1 << "kiraz"
                                         << "armut kiraz";
        QTest::newRow("Ctrl+Delete on the last") << "End CtrlDel+ok"
                                                 << "B" << 1 << "elma"
                                                 << "armut elma";
        QTest::newRow("Ctrl+Delete drops a new record") << "Ins t:yeni Enter CtrlDel+ok"
                                                        << "B" << 0 << "armut" << all;
        // With the cell editor open Ctrl+Delete asks the same, and never
        // erases what the editor holds.
        QTest::newRow("F2, Ctrl+Delete, Cancel keeps the word") << "F2 CtrlDel+cancel Enter Down"
                                                                << "B" << 1 << "elma" << all;
        QTest::newRow("F2, Ctrl+Delete, OK") << "F2 CtrlDel+ok"
                                             << "B" << 0 << "elma"
                                             << "elma kiraz";
        QTest::newRow("typed, Ctrl+Delete, Cancel keeps the typing") << "t:e CtrlDel+cancel Enter"
                                                                     << "E" << 0 << "e" << all;
        QTest::newRow("typed, Ctrl+Delete, OK") << "t:e CtrlDel+ok Down"
                                                << "B" << 1 << "kiraz"
                                                << "elma kiraz";
        QTest::newRow("typed new record, Ctrl+Delete drops it") << "Ins t:geçici CtrlDel+ok"
                                                                << "B" << 0 << "armut" << all;
        QTest::newRow("leaving the grid drops an untouched new record")
            << "Ins Tab"
            << "B" << 0 << "armut" << all;
        QTest::newRow("leaving the grid writes the cell") << "t:ab Tab"
                                                          << "E" << 0 << "ab" << all;
        QTest::newRow("a typed memo puts the record into editing") << "m1:taze"
                                                                   << "E" << 0 << "armut" << all;
        // The bar.
        QTest::newRow("Next Next") << "[Next] [Next]"
                                   << "B" << 2 << "kiraz" << all;
        QTest::newRow("Last Prior") << "[Last] [Prior]"
                                    << "B" << 1 << "elma" << all;
        QTest::newRow("Last First") << "[Last] [First]"
                                    << "B" << 0 << "armut" << all;
        QTest::newRow("Insert") << "[Insert]"
                                << "I" << 0 << "" << all;
        QTest::newRow("Insert Cancel") << "[Insert] [Cancel]"
                                       << "B" << 0 << "armut" << all;
        QTest::newRow("Edit") << "[Edit]"
                              << "E" << 0 << "armut" << all;
        QTest::newRow("Edit Post") << "[Edit] [Post]"
                                   << "B" << 0 << "armut" << all;
        QTest::newRow("Post takes the open cell") << "t:ayva [Post]"
                                                  << "B" << 0 << "ayva"
                                                  << "ayva elma kiraz";
        QTest::newRow("Cancel drops the open cell") << "t:ayva [Cancel]"
                                                    << "B" << 0 << "armut" << all;
        QTest::newRow("Delete, Cancel") << "[Delete+cancel]"
                                        << "B" << 0 << "armut" << all;
        QTest::newRow("Delete, OK") << "[Delete+ok]"
                                    << "B" << 0 << "elma"
                                    << "elma kiraz";
        QTest::newRow("Delete drops a new record") << "[Insert] [Delete+ok]"
                                                   << "B" << 0 << "armut" << all;
        QTest::newRow("Refresh posts first") << "[Insert] t:incir [Refresh]"
                                             << "B" << 2 << "incir"
                                             << "armut elma incir kiraz";
        QTest::newRow("a bar move posts the memo's text") << "m1:taze [Next]"
                                                          << "B" << 1 << "elma" << all;
        // The jump finishes the record first.
        QTest::newRow("jump") << "git:ki"
                              << "B" << 2 << "kiraz" << all;
        QTest::newRow("jump posts first") << "t:zz git:el"
                                          << "B" << 0 << "elma"
                                          << "elma kiraz zz";
        QTest::newRow("jump posts even when nothing matches") << "t:zz git:yok"
                                                              << "B" << 2 << "zz"
                                                              << "elma kiraz zz";
        QTest::newRow("jump drops an untouched new record") << "[Insert] git:yok"
                                                            << "B" << 0 << "armut" << all;
    }

    // Key and button sequences from the first record: the state, the current
    // record and what is stored afterwards.
    void sequences() {
        QFETCH(QString, steps);
        QFETCH(QString, state);
        QFETCH(int, recNo);
        QFETCH(QString, current);
        QFETCH(QString, stored);
        open(kFruits);
        for (const QString& s : steps.split(' '))
            step(s);
        QCOMPARE(QString(stateLetter(table()->state())), state);
        QCOMPARE(table()->recNo(), recNo);
        QCOMPARE(kelime(), current);
        QCOMPARE(this->stored().join(' '), stored);
        // The grid, the indicator, the memos and the bar follow.
        QCOMPARE(grid()->currentIndex().row(), recNo);
        const auto mark = state == "B"   ? kit::DBGrid::Mark::Browse
                          : state == "E" ? kit::DBGrid::Mark::Edit
                                         : kit::DBGrid::Mark::Insert;
        QCOMPARE(grid()->indicatorMark(), mark);
        if (!memo(1)->hasFocus())
            QCOMPARE(memo(1)->toPlainText(), table()->fieldText("Anlam1"));
        QCOMPARE(nav()->button(Nav::nbPost)->isEnabled(), state != "B");
        QCOMPARE(nav()->button(Nav::nbEdit)->isEnabled(), state == "B");
    }

    // The question is the "Confirm" box centred on the screen; what was
    // typed into a memo reaches the table with the next move.
    void deleteQuestionAndMemos() {
        open(kFruits);
        QMessageBox* seen = nullptr;
        QRect where;
        answerNextBox(QMessageBox::Cancel, &seen, &where);
        QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier);
        QVERIFY(seen);
        const QRect screen = QApplication::primaryScreen()->geometry();
        QVERIFY2((where.center() - screen.center()).manhattanLength() < 4,
                 qPrintable(QString("%1,%2").arg(where.center().x()).arg(where.center().y())));
        QCOMPARE(table()->recordCount(), 3);

        QVERIFY(datafix::activate(form.get()));
        memo(2)->setFocus();
        QTest::keyClick(memo(2), Qt::Key_End);
        type("ımsı");
        QTest::keyClick(memo(2), Qt::Key_Return); // a memo keeps Enter
        type("çok");
        QVERIFY(form->isVisible());
        QCOMPARE(table()->state(), State::Edit);
        QTest::mouseClick(nav()->button(Nav::nbNext), Qt::LeftButton);
        QCOMPARE(table()->rowText(0, "Anlam2"), QString("ağaçımsı\nçok"));
        QCOMPARE(table()->state(), State::Browse);

        // Escape in a memo puts the record's text back and closes the window.
        memo(1)->setFocus();
        type("x");
        QTest::keyClick(memo(1), Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QCOMPARE(memo(1)->toPlainText(), QString("meyve"));
    }

    // Enter in the jump box or on "K a p a t" closes the window without a
    // jump; Enter on a focused "Git" jumps.
    void enterKeys() {
        open(kFruits);
        jumpBox()->setFocus();
        jumpBox()->setText("ki");
        QTest::keyClick(jumpBox(), Qt::Key_Return);
        QVERIFY(!form->isVisible());
        QCOMPARE(table()->recNo(), 0);

        QVERIFY(datafix::activate(form.get()));
        QCOMPARE(QApplication::focusWidget(), jumpBox()); // as it was left
        pushButton("Button2")->setFocus();
        QTest::keyClick(pushButton("Button2"), Qt::Key_Return);
        QVERIFY(form->isVisible());
        QCOMPARE(table()->recNo(), 2);
    }

    void jumps_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found"); // "" when nothing matches
        QTest::newRow("small finds a capital") << "elm"
                                               << "Elma";
        QTest::newRow("capitals") << "ELMAC"
                                  << "elmacık";
        QTest::newRow("I is dotless") << "IH"
                                      << "ıhlamur";
        QTest::newRow("dotted capital") << "İNCİR"
                                        << "incir";
        QTest::newRow("i before its longer words") << "i"
                                                   << "İnci";
        QTest::newRow("c is not ç") << "c"
                                    << "cam";
        QTest::newRow("Ç") << "Ç"
                           << "çam";
        QTest::newRow("a letter's beginning only") << "elmac"
                                                   << "elmacık";
        QTest::newRow("no match") << "xyz"
                                  << "";
        QTest::newRow("not inside a word") << "lma"
                                           << "";
        QTest::newRow("blank kept") << " elma"
                                    << "";
        QTest::newRow("circumflex left out") << "kağıt"
                                             << "kâğıt";
        QTest::newRow("circumflex capitals, the plain word first") << "HÂLÂ"
                                                                   << "hala";
        QTest::newRow("circumflex past the plain word") << "hâlâ"
                                                        << "hala";
    }

    // Case ignored the Turkish way, at the beginning of the headword, the
    // first in the list's order; nothing said and nothing moved on no match.
    void jumps() {
        QFETCH(QString, text);
        QFETCH(QString, found);
        if (!form || table()->recordCount() != 11) {
            open({{"cam", "", ""},
                  {"çam", "", ""},
                  {"Elma", "", ""},
                  {"elmacık", "", ""},
                  {"hâlâ", "", ""},
                  {"hala", "", ""},
                  {"ıhlamur", "", ""},
                  {"incir", "", ""},
                  {"İnci", "", ""},
                  {"kâğıt", "", ""},
                  {"zil", "", ""}});
        }
        table()->last();
        step("git:" + text);
        QCOMPARE(kelime(), found.isEmpty() ? QString("zil") : found);
        QCOMPARE(jumpBox()->text(), text); // kept as typed
    }

    // The found record stands in the middle row of the grid, as near as the
    // rows before and after it allow; also when it was current already or
    // next to it.
    void jumpCentres() {
        open(datafix::numberedWords(60));
        const int n = grid()->visibleRowCount();
        QVERIFY(n > 5);
        step("git:w030");
        QCOMPARE(grid()->topRow(), 30 - (n - 1) / 2);
        table()->next();
        step("git:w031");
        QCOMPARE(grid()->topRow(), 31 - (n - 1) / 2);
        QTest::keyClick(grid(), Qt::Key_PageDown);
        step("git:w031");
        QCOMPARE(grid()->topRow(), 31 - (n - 1) / 2);
        step("git:w002");
        QCOMPARE(grid()->topRow(), 0);
        step("git:w059");
        QCOMPARE(grid()->topRow(), 60 - n);
        QCOMPARE(table()->recNo(), 59);
    }

    // A read-only table can be browsed and jumped in, never changed.
    void readOnlyView() {
        form.reset();
        QDir(dataDir()).removeRecursively();
        datafix::makeTable(dataDir(), kFruits);
        const QString file = datafix::tableFile(dataDir());
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadGroup));
        fixture::WithoutFileOverride asUser;
        if (QFile f(file); f.open(QIODevice::ReadWrite))
            QSKIP("this process can write a read-only file");
        form = std::make_unique<Tgiris_form>();
        form->created();
        QVERIFY(datafix::activate(form.get()));
        QVERIFY(table()->readOnly());

        QString enabled;
        for (int i = 0; i < Nav::kButtons; ++i)
            enabled += nav()->button(Nav::Button(i))->isEnabled() ? '1' : '0';
        QCOMPARE(enabled, QString("0011000000"));
        for (const char* s : {"t:x", "F2", "Ins", "End", "Down", "m1:y"})
            step(s);
        QTest::keyClick(grid(), Qt::Key_Delete, Qt::ControlModifier); // asks nothing
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(table()->recordCount(), 3);
        QCOMPARE(memo(1)->toPlainText(), QString("meyve"));
        grid()->setFocus();
        step("Home");
        step("git:ki");
        QCOMPARE(kelime(), QString("kiraz"));
        form.reset();
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Another program changed the record after editing began: the post is
    // refused with an error, the record stays in editing with what was
    // typed, and Cancel shows what is stored now.
    void refusedPost() {
        open(kFruits);
        step("m1:taze ");
        fixture::Other other(datafix::tableFile(dataDir()));
        other.exec("UPDATE lekvor_tablo SET Anlam1 = 'başka' WHERE Kelime = 'armut'");
        step("[Post]");
        QCOMPARE(errors.size(), 1);
        errors.clear();
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(memo(1)->toPlainText(), QString("taze meyve"));
        QCOMPARE(grid()->indicatorMark(), kit::DBGrid::Mark::Edit);

        grid()->setFocus();
        step("Down"); // a move is refused the same way
        QCOMPARE(errors.size(), 1);
        errors.clear();
        QCOMPARE(table()->recNo(), 0);
        QCOMPARE(grid()->currentIndex().row(), 0);
        QCOMPARE(table()->state(), State::Edit);

        step("[Cancel]");
        QCOMPARE(memo(1)->toPlainText(), QString("başka"));
    }

    // Another program edits the word: typing into it, in a memo or in the
    // grid, the Edit button and Delete are each refused with one error box
    // saying so, and the window keeps its state. Once that program has
    // posted, the word is edited from what it wrote.
    void wordLockedByAnotherProgram() {
        open(kFruits);
        fixture::Program a(dataDir());
        QCOMPARE(a("open"), "ok");
        QCOMPARE(a("edit"), "ok"); // armut, the first word
        QCOMPARE(a("set Anlam1 olgun"), "ok");

        const QStringList refusals[] = {
            {"m1:x"}, {"t:x"}, {"[Edit]"}, {"[Delete+ok]"}, {"CtrlDel+ok"}};
        for (const QStringList& steps : refusals) {
            QVERIFY(datafix::activate(form.get())); // after the delete question
            grid()->setFocus();
            for (const QString& s : steps)
                step(s);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].startsWith("The word is locked: another program is editing it."),
                     qPrintable(errors[0]));
            errors.clear();
            QCOMPARE(table()->state(), State::Browse);
            QCOMPARE(kelime(), QString("armut"));
            QCOMPARE(memo(1)->toPlainText(), QString("meyve"));
            QCOMPARE(grid()->indicatorMark(), kit::DBGrid::Mark::Browse);
            QVERIFY(!grid()->editorMode());
            QCOMPARE(grid()->model()->rowCount(), 3);
        }
        // Another word is free meanwhile.
        QVERIFY(datafix::activate(form.get()));
        grid()->setFocus();
        step("Down");
        step("m1:taze ");
        step("[Post]");
        QCOMPARE(a("post"), "ok");
        grid()->setFocus();
        step("Up");
        step("m1:çok ");
        step("[Post]");
        QCOMPARE(stored().join(' '), QString("armut elma kiraz"));
        QCOMPARE(table()->rowText(0, "Anlam1"), QString("çok olgun"));
        QCOMPARE(table()->rowText(1, "Anlam1"), QString("taze meyve"));
    }

    // A word another program deleted. Edited afterwards: refused at the
    // first key, and the word leaves the list, never to stay as a blank
    // row. Deleted while it is edited, by a program that ignores the locks:
    // the post is refused, the record stays in editing with what was typed,
    // and Cancel then shows the table as it is.
    void wordDeletedByAnotherProgram() {
        open(kFruits);
        fixture::Program a(dataDir());
        QCOMPARE(a("open"), "ok");
        QCOMPARE(a("locate elma"), "ok");
        QCOMPARE(a("remove"), "ok");
        const auto listed = [this] {
            QStringList out;
            for (int r = 0; r < grid()->model()->rowCount(); ++r)
                out << grid()->model()->index(r, 0).data().toString();
            return out;
        };
        step("Down");
        QCOMPARE(listed(), QStringList({"armut", "elma", "kiraz"})); // shown until looked at
        step("m1:x");
        QCOMPARE(errors, QStringList{"Another program deleted the word.\nFile: " +
                                     QDir::toNativeSeparators(datafix::tableFile(dataDir()))});
        errors.clear();
        QCOMPARE(listed(), QStringList({"armut", "kiraz"}));
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(kelime(), QString("kiraz"));
        QCOMPARE(memo(1)->toPlainText(), QString("meyve"));

        step("m1:taze ");
        QCOMPARE(a("shell DELETE FROM lekvor_tablo WHERE Kelime = 'kiraz'"), "ok");
        for (int attempt = 0; attempt < 2; ++attempt) {
            step("[Post]");
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].startsWith("Another program changed or deleted the word"),
                     qPrintable(errors[0]));
            errors.clear();
            QCOMPARE(table()->state(), State::Edit);
            QCOMPARE(memo(1)->toPlainText(), QString("taze meyve"));
            QCOMPARE(listed(), QStringList({"armut", "kiraz"}));
            QCOMPARE(grid()->indicatorMark(), kit::DBGrid::Mark::Edit);
        }
        step("[Cancel]");
        QCOMPARE(listed(), QStringList{"armut"});
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(kelime(), QString("armut"));
        QCOMPARE(memo(1)->toPlainText(), QString("meyve"));
        QCOMPARE(stored(), QStringList{"armut"});
    }

    // A headword left empty is refused like the engine's refusals: an error,
    // the record kept in editing with what was typed. Words already stored
    // without one are shown and their meanings can still be changed.
    void emptyHeadword() {
        open({{"", "adsız", ""}, {"elma", "meyve", ""}});
        QCOMPARE(stored(), (QStringList{"", "elma"}));
        step("m1:yeni ");
        grid()->setFocus();
        step("Down");
        QCOMPARE(table()->rowText(0, "Anlam1"), QString("yeni adsız"));
        QCOMPARE(table()->recNo(), 1);

        const QStringList refusals[] = {
            {"F2", "Bksp", "Up"},                     // the headword erased
            {"t: ", "Up"},                            // blanks only
            {"m1:", "[Insert]", "t:yalnız", "[Post]"} // a new record with a meaning only
        };
        for (const QStringList& steps : refusals) {
            for (const QString& s : steps)
                step(s);
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors[0].contains("headword"), qPrintable(errors[0]));
            errors.clear();
            QVERIFY(table()->state() != State::Browse);
            QCOMPARE(stored(), (QStringList{"", "elma"}));
            step("[Cancel]");
            grid()->setFocus();
            QCOMPARE(table()->recNo(), 1);
        }
        QCOMPARE(memo(1)->toPlainText(), QString("meyve"));
    }

    // The end of the desktop session or a signal: the change is posted with
    // no question; a refused one is reported, stays in editing with nothing
    // written, and can then be let go.
    void sessionEnding() {
        open(kFruits);
        step("m1:taze ");
        QCOMPARE(form->SessionEnding(), QString());
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(table()->rowText(0, "Anlam1"), QString("taze meyve"));

        grid()->setFocus();
        step("F2");
        step("Bksp");
        QVERIFY(form->SessionEnding().contains("headword"));
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(stored().join(' '), QString("armut elma kiraz"));
        form->DropUnposted();
        QCOMPARE(table()->state(), State::Browse);
        form->ApplicationEnding(); // nothing left to ask about
        QCOMPARE(stored().join(' '), QString("armut elma kiraz"));
    }

    // Closing the window keeps an unfinished record as it is; the program's
    // end posts it when it holds a change and drops an untouched new one.
    void endPostsChanges() {
        open(kFruits);
        step("m1:taze ");
        QTest::mouseClick(pushButton("Button1"), Qt::LeftButton);
        QVERIFY(!form->isVisible());
        QCOMPARE(table()->state(), State::Edit);
        QCOMPARE(table()->modified(), true);
        form->ApplicationEnding();
        QCOMPARE(table()->state(), State::Browse);
        QCOMPARE(table()->rowText(0, "Anlam1"), QString("taze meyve"));

        // Text still held by the memo when the window was closed by its
        // title bar, with no focus change, counts as well.
        QVERIFY(datafix::activate(form.get()));
        memo(1)->setFocus();
        QTest::keyClick(memo(1), Qt::Key_Home);
        type("X");
        form->close();
        QCOMPARE(table()->modified(), false);
        form->ApplicationEnding();
        QCOMPARE(table()->rowText(0, "Anlam1"), QString("Xtaze meyve"));

        QVERIFY(datafix::activate(form.get()));
        grid()->setFocus();
        step("Ins");
        form->close();
        form->ApplicationEnding();
        QCOMPARE(table()->state(), State::Insert); // dropped when the view closes
        QCOMPARE(stored().join(' '), QString("armut elma kiraz"));
        form.reset();
        QCOMPARE(stored().join(' '), QString("armut elma kiraz"));
    }

    // A post refused at the program's end: the error, then the question.
    // "Evet" shows the window again with the record in editing and tries
    // again when it closes; "Hayır" lets the change go.
    void endWithRefusedPost() {
        open(kFruits);
        step("m1:taze ");
        fixture::Other other(datafix::tableFile(dataDir()));
        other.exec("UPDATE lekvor_tablo SET Anlam1 = 'başka' WHERE Kelime = 'armut'");
        form->close();

        QStringList asked;
        bool shownInEditing = false;
        // Answers the next question, noting it, then runs what comes next.
        auto answer = [&](bool back, std::function<void()> then) {
            QTimer::singleShot(0, this, [&asked, back, then] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                asked << box->text();
                for (QAbstractButton* b : box->buttons()) {
                    if (b->text() == (back ? "Evet" : "Hayır"))
                        b->click();
                }
                if (then)
                    QTimer::singleShot(0, then);
            });
        };
        // Back to the window: note what it shows, then close it as it is and
        // let the change go.
        answer(true, [&] {
            shownInEditing = form->isVisible() && form->showingModally() &&
                             table()->state() == State::Edit &&
                             memo(1)->toPlainText() == "taze meyve";
            answer(false, {});
            form->close();
        });
        QTimer::singleShot(20000, form.get(), [this] { form->close(); }); // a failed check
        form->ApplicationEnding();

        QVERIFY(shownInEditing);
        QCOMPARE(asked, QStringList(2, Tgiris_form::kEndingQuestion));
        QCOMPARE(errors.size(), 2);
        errors.clear();
        QCOMPARE(table()->state(), State::Edit); // let go: dropped when the view closes
        form.reset();
        QCOMPARE(other.column("SELECT Anlam1 FROM lekvor_tablo WHERE Kelime = 'armut'"),
                 QStringList{"başka"});
    }
};

QTEST_MAIN(EntryWindow)
#include "tst_entry_window.moc"
