// The data-bound grid and memo in a small window, over real word tables: the
// read-only list of the search window and the editable list of the entry
// window.
#include "kit_data_fixture.h"
#include "store/dataset.h"
#include "ui/kit/datasetmodel.h"
#include "ui/kit/datasource.h"
#include "ui/kit/dbgrid.h"
#include "ui/kit/dbmemo.h"
#include "ui/kit/guard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <functional>
#include <memory>

using Grid = kit::DBGrid;

namespace {

const Grid::Options kSearchOptions = Grid::dgIndicator | Grid::dgColumnResize | Grid::dgRowLines |
                                     Grid::dgRowSelect | Grid::dgCancelOnExit;
const Grid::Options kEntryOptions = Grid::dgEditing | Grid::dgIndicator | Grid::dgColumnResize |
                                    Grid::dgRowLines | Grid::dgConfirmDelete | Grid::dgCancelOnExit;

const QList<datafix::Word> kFruits = {{"armut", "meyve", ""},
                                      {"elma", "meyve", "kırmızı"},
                                      {"kiraz", "meyve", ""},
                                      {"üzüm", "bağ", ""}};

} // namespace

class DataGrid : public QObject {
    Q_OBJECT

    QTemporaryDir root;
    QStringList errors;

    // A window with the grid, a memo for Anlam1 and another control.
    struct Window {
        QWidget window;
        Grid* grid;
        kit::DBMemo* memo;
        QLineEdit* other;
        kit::DataSource source;
        std::unique_ptr<store::Dataset> ds;

        Window(std::unique_ptr<store::Dataset> dataset, Grid::Options options)
            : ds(std::move(dataset)) {
            window.resize(400, 200);
            grid = new Grid(&window);
            grid->setGeometry(0, 0, 170, 120); // a few rows in view
            grid->setOptions(options);
            grid->setColumns({"Kelime"});
            memo = new kit::DBMemo(&window);
            memo->setGeometry(180, 0, 160, 100);
            memo->setDataField("Anlam1");
            other = new QLineEdit(&window);
            other->setGeometry(180, 110, 160, 20);
            source.setDataSet(ds.get());
            grid->setDataSource(&source);
            memo->setDataSource(&source);
        }
        QString kelime() const { return ds->fieldText("Kelime"); }
        QWidget* editor() const { return grid->cellEditor(); }
    };

    QString freshTable(const QList<datafix::Word>& words) {
        static int n = 0;
        const QString dir = root.filePath(QString::number(++n));
        datafix::makeTable(dir, words);
        return dir;
    }

    std::unique_ptr<Window> entryWindow(const QList<datafix::Word>& words = kFruits) {
        auto table = std::make_unique<store::Table>("Table1");
        table->setDatabaseName(freshTable(words));
        table->open();
        return std::make_unique<Window>(std::move(table), kEntryOptions);
    }

    std::unique_ptr<Window> searchWindow(int words) {
        auto query = std::make_unique<store::Query>("Query1");
        query->setDatabaseName(freshTable(datafix::numberedWords(words)));
        query->setSql("SELECT rowid FROM lekvor_tablo ORDER BY Kelime");
        query->open();
        return std::make_unique<Window>(std::move(query), kSearchOptions);
    }

    // Answers the next message box with the button of the given role, after
    // noting its caption and text.
    void answerNextBox(QMessageBox::StandardButton answer, QString* caption, QString* text) {
        QTimer::singleShot(0, this, [=] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            *caption = box->windowTitle();
            *text = box->text();
            box->button(answer)->click();
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(root.isValid());
        kit::setErrorHandler([this](const QString& m) { errors << m; });
    }
    void cleanup() { QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n'))); }

    // Each column as wide as its field: characters times the width of "0",
    // plus 4; 20 characters for a field that declares no size.
    void columnWidths() {
        auto w = entryWindow();
        w->grid->setColumns({"Kelime", "Anlam1"});
        const int zero = w->grid->fontMetrics().horizontalAdvance('0');
        QCOMPARE(w->grid->columnWidth(0), 40 * zero + 4);
        QCOMPARE(w->grid->columnWidth(1), 20 * zero + 4);
        QFont big = w->grid->font();
        big.setPixelSize(20);
        w->grid->setFont(big);
        const int bigZero = QFontMetrics(big).horizontalAdvance('0');
        QVERIFY(bigZero != zero);
        QCOMPARE(w->grid->columnWidth(0), 40 * bigZero + 4);
    }

    void browsingKeys_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // -1: one page on, -2: one page back, -3: the first row in view, -4: the last
        QTest::addColumn<int>("to");
        const int none = Qt::NoModifier, ctrl = Qt::ControlModifier;
        const int alt = Qt::AltModifier, shift = Qt::ShiftModifier;
        QTest::newRow("Down") << 0 << int(Qt::Key_Down) << none << 1;
        QTest::newRow("Up") << 5 << int(Qt::Key_Up) << none << 4;
        QTest::newRow("Right acts as Down") << 0 << int(Qt::Key_Right) << none << 1;
        QTest::newRow("Left acts as Up") << 5 << int(Qt::Key_Left) << none << 4;
        QTest::newRow("End") << 3 << int(Qt::Key_End) << none << 29;
        QTest::newRow("Home") << 20 << int(Qt::Key_Home) << none << 0;
        QTest::newRow("Ctrl+End") << 3 << int(Qt::Key_End) << ctrl << 29;
        QTest::newRow("Ctrl+Home") << 20 << int(Qt::Key_Home) << ctrl << 0;
        QTest::newRow("Page Down") << 0 << int(Qt::Key_PageDown) << none << -1;
        QTest::newRow("Page Up") << 20 << int(Qt::Key_PageUp) << none << -2;
        QTest::newRow("Up on the first") << 0 << int(Qt::Key_Up) << none << 0;
        QTest::newRow("Down on the last adds nothing") << 29 << int(Qt::Key_Down) << none << 29;
        QTest::newRow("Insert adds nothing") << 4 << int(Qt::Key_Insert) << none << 4;
        QTest::newRow("Ctrl+Delete deletes nothing") << 4 << int(Qt::Key_Delete) << ctrl << 4;
        QTest::newRow("typing jumps nowhere") << 4 << int(Qt::Key_W) << none << 4;
        QTest::newRow("Ctrl+Up") << 20 << int(Qt::Key_Up) << ctrl << -3;
        QTest::newRow("Ctrl+Down") << 20 << int(Qt::Key_Down) << ctrl << -4;
        QTest::newRow("Shift+Down acts as Down") << 4 << int(Qt::Key_Down) << shift << 5;
        QTest::newRow("Alt+Down does nothing") << 4 << int(Qt::Key_Down) << alt << 4;
        QTest::newRow("Alt+Page Down does nothing") << 4 << int(Qt::Key_PageDown) << alt << 4;
        QTest::newRow("Ctrl+Right stays") << 4 << int(Qt::Key_Right) << ctrl << 4;
    }

    // The read-only list of the search window: keys move the record and the
    // grid's current row with it; nothing adds or deletes. Ctrl+Up and
    // Ctrl+Down go to the first and last row in view; Shift is not looked at.
    void browsingKeys() {
        QFETCH(int, from);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(int, to);
        auto w = searchWindow(30);
        w->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        w->ds->moveTo(from);
        const int page = w->grid->visibleRowCount();
        QVERIFY(page > 1 && page < 10);
        if (to == -1)
            to = from + page;
        if (to == -2)
            to = from - page;
        const int topBefore = w->grid->topRow();
        if (to == -3)
            to = topBefore;
        if (to == -4)
            to = topBefore + page - 1;

        QTest::keyClick(w->grid, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(w->ds->recNo(), to);
        QCOMPARE(w->grid->currentIndex().row(), to);
        QCOMPARE(w->ds->recordCount(), 30);
        QCOMPARE(w->ds->state(), store::State::Browse);
        QCOMPARE(w->memo->toPlainText(), w->ds->fieldText("Anlam1"));
        // The current row is in view.
        const int top = w->grid->topRow();
        QVERIFY2(to >= top && to < top + page,
                 qPrintable(QString("top %1 page %2 sb %3/%4 vh %5 rh %6 hsb %7")
                                .arg(top)
                                .arg(page)
                                .arg(w->grid->verticalScrollBar()->value())
                                .arg(w->grid->verticalScrollBar()->maximum())
                                .arg(w->grid->viewport()->height())
                                .arg(w->grid->verticalHeader()->defaultSectionSize())
                                .arg(w->grid->horizontalScrollBar()->isVisible())));
    }

    // The scroll bar moves the view, and the current record follows into it.
    void scrollBarMovesTheRecord() {
        auto w = searchWindow(30);
        w->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        QCOMPARE(w->ds->recNo(), 0);
        w->grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        w->grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
        QTRY_VERIFY(w->ds->recNo() > 0);
        const int top = w->grid->topRow();
        QCOMPARE(w->ds->recNo(), top);
        QCOMPARE(w->memo->toPlainText(), w->ds->fieldText("Anlam1"));
    }

    // A grid held until shown lists nothing while hidden, whatever happens
    // to its view meanwhile; shown, it lists the view as it is, on its
    // current record, and keeps following it when hidden again.
    void heldUntilShown() {
        auto w = searchWindow(30);
        w->grid->holdUntilShown();
        QCOMPARE(w->grid->model()->rowCount(), 0);
        QVERIFY(w->ds->locate("Kelime", "w020"));
        QCOMPARE(w->grid->model()->rowCount(), 0);
        w->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        QCOMPARE(w->grid->model()->rowCount(), 30);
        QCOMPARE(w->grid->currentIndex().row(), 20);
        QCOMPARE(w->grid->model()->index(20, 0).data().toString(), QStringLiteral("w020"));
        w->window.hide();
        w->grid->holdUntilShown(); // once shown, for good
        w->ds->first();
        QCOMPARE(w->grid->currentIndex().row(), 0);
    }

    // A jump made elsewhere shows the record in the middle row of the view;
    // a step of one scrolls no more than it must.
    void jumpCentres() {
        auto w = searchWindow(30);
        w->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        const int n = w->grid->visibleRowCount();
        QVERIFY(w->ds->locate("Kelime", "w020"));
        QCOMPARE(w->grid->topRow(), 20 - (n - 1) / 2);
        w->ds->next();
        QCOMPARE(w->grid->topRow(), 20 - (n - 1) / 2);
        QVERIFY(w->ds->locate("Kelime", "w001"));
        QCOMPARE(w->grid->topRow(), 0); // as near as the rows before it allow
    }

    void enterGoesToTheWindowUnlessEditing() {
        auto search = searchWindow(3);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(search->grid, &enter);
        QVERIFY(!enter.isAccepted());

        auto entry = entryWindow();
        QKeyEvent enter2(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
        QApplication::sendEvent(entry->grid, &enter2);
        QVERIFY(enter2.isAccepted());
        QVERIFY(entry->grid->editorMode());
    }

    // The current row is highlighted only while the grid has the focus.
    void highlightOnlyWithFocus() {
        auto w = searchWindow(5);
        QVERIFY(datafix::activate(&w->window));
        w->ds->moveTo(2);
        const QRect cell = w->grid->visualRect(w->grid->model()->index(2, 0));
        const QPoint spot(std::min(cell.right(), w->grid->viewport()->width()) - 3,
                          cell.center().y());
        auto colourAt = [&] { return w->grid->viewport()->grab().toImage().pixelColor(spot); };

        // Near enough: the style may shade its highlight a little.
        auto near = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                       std::abs(a.blue() - b.blue()) <
                   24;
        };
        const QColor highlight = w->grid->palette().color(QPalette::Active, QPalette::Highlight);
        const QColor base = w->grid->palette().color(QPalette::Active, QPalette::Base);
        QVERIFY(!near(highlight, base));

        w->grid->setFocus();
        QTRY_VERIFY(w->grid->hasFocus());
        QVERIFY2(near(colourAt(), highlight), qPrintable(colourAt().name()));
        w->other->setFocus();
        QTRY_VERIFY(w->other->hasFocus());
        QVERIFY2(near(colourAt(), base), qPrintable(colourAt().name()));
    }

    // The indicator column marks the current row, with a mark per state.
    void indicatorMarks() {
        auto w = entryWindow();
        w->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        QHeaderView* indicator = w->grid->verticalHeader();
        QVERIFY(indicator->isVisible());
        QCOMPARE(indicator->width(), 11);
        auto section = [&](int row) {
            const int y = indicator->sectionViewportPosition(row);
            return indicator->viewport()->grab().toImage().copy(0, y, indicator->width(),
                                                                indicator->sectionSize(row));
        };
        w->ds->moveTo(1);
        QCOMPARE(w->grid->indicatorMark(), Grid::Mark::Browse);
        const QImage browse = section(1);
        QVERIFY(browse != section(2)); // a mark on the current row only

        w->ds->edit();
        QCOMPARE(w->grid->indicatorMark(), Grid::Mark::Edit);
        const QImage edit = section(1);
        w->ds->cancel();
        w->ds->insert();
        QCOMPARE(w->grid->indicatorMark(), Grid::Mark::Insert);
        const QImage insert = section(1);
        QVERIFY(browse != edit && edit != insert && browse != insert);
        QVERIFY(section(2) != insert);
    }

    // Typing replaces the headword and puts the record into editing; Enter
    // writes the cell without posting and toggles the editor; Escape undoes
    // the cell first, then cancels the record.
    void editingCells() {
        auto w = entryWindow();
        w->ds->moveTo(1);
        QTest::keyClick(w->grid, Qt::Key_A);
        QVERIFY(w->grid->editorMode());
        QCOMPARE(w->ds->state(), store::State::Edit);
        QCOMPARE(w->grid->indicatorMark(), Grid::Mark::Edit);
        QTest::keyClicks(w->editor(), "yva");
        QCOMPARE(qobject_cast<QLineEdit*>(w->editor())->text(), QString("ayva"));
        QCOMPARE(w->kelime(), QString("elma")); // not written yet

        QTest::keyClick(w->editor(), Qt::Key_Return);
        QVERIFY(!w->grid->editorMode());
        QCOMPARE(w->kelime(), QString("ayva"));
        QCOMPARE(w->ds->state(), store::State::Edit); // not posted

        QTest::keyClick(w->grid, Qt::Key_Return); // opens the editor again
        QVERIFY(w->grid->editorMode());
        QTest::keyClicks(w->editor(), "x");
        QTest::keyClick(w->editor(), Qt::Key_Escape); // undoes the cell
        QVERIFY(!w->grid->editorMode());
        QCOMPARE(w->kelime(), QString("ayva"));
        QCOMPARE(w->ds->state(), store::State::Edit);
        QTest::keyClick(w->grid, Qt::Key_Escape); // no cell change: cancels
        QCOMPARE(w->ds->state(), store::State::Browse);
        QCOMPARE(w->kelime(), QString("elma"));

        // F2 opens the editor on the headword, limited to the field's size.
        QTest::keyClick(w->grid, Qt::Key_F2);
        auto* editor = qobject_cast<QLineEdit*>(w->editor());
        QVERIFY(editor);
        QCOMPARE(editor->text(), QString("elma"));
        QCOMPARE(editor->maxLength(), 40);
        QCOMPARE(w->ds->state(), store::State::Browse); // nothing typed yet

        // Moving on posts what was typed.
        QTest::keyClicks(editor, "lar");
        QTest::keyClick(editor, Qt::Key_Down);
        QCOMPARE(w->ds->state(), store::State::Browse);
        QVERIFY(w->ds->locate("Kelime", "lar"));
    }

    // Insert, Down on the last record and their drop by Up when nothing was
    // typed; leaving the grid drops an untouched new record too.
    void newRecords() {
        auto w = entryWindow();
        const int n = w->ds->recordCount();
        w->ds->moveTo(2);
        QTest::keyClick(w->grid, Qt::Key_Insert);
        QCOMPARE(w->ds->state(), store::State::Insert);
        QCOMPARE(w->ds->recordCount(), n + 1);
        QCOMPARE(w->grid->currentIndex().row(), 2);
        QCOMPARE(w->grid->indicatorMark(), Grid::Mark::Insert);
        QTest::keyClick(w->grid, Qt::Key_Up);
        QCOMPARE(w->ds->state(), store::State::Browse);
        QCOMPARE(w->ds->recordCount(), n);

        QTest::keyClick(w->grid, Qt::Key_End);
        QTest::keyClick(w->grid, Qt::Key_Down);
        QCOMPARE(w->ds->state(), store::State::Insert);
        QCOMPARE(w->ds->recNo(), n);
        QTest::keyClick(w->grid, Qt::Key_Down); // an untouched new last record stays
        QCOMPARE(w->ds->recordCount(), n + 1);
        QTest::keyClick(w->grid, Qt::Key_Up);
        QCOMPARE(w->ds->state(), store::State::Browse);
        QCOMPARE(w->ds->recordCount(), n);
        QCOMPARE(w->ds->recNo(), n - 1);

        QVERIFY(datafix::activate(&w->window));
        w->grid->setFocus();
        QTest::keyClick(w->grid, Qt::Key_Insert);
        w->other->setFocus();
        QTRY_COMPARE(w->ds->state(), store::State::Browse);
        QCOMPARE(w->ds->recordCount(), n);

        // Typed into, it stays, written but not posted.
        w->grid->setFocus();
        QTest::keyClick(w->grid, Qt::Key_Insert);
        QTest::keyClicks(w->grid, "yeni");
        w->other->setFocus();
        QTRY_VERIFY(!w->grid->editorMode());
        QCOMPARE(w->ds->state(), store::State::Insert);
        QCOMPARE(w->kelime(), QString("yeni"));
    }

    void emptyTable() {
        auto w = entryWindow({});
        QTest::keyClick(w->grid, Qt::Key_K);
        QCOMPARE(w->ds->state(), store::State::Insert);
        QCOMPARE(w->ds->recordCount(), 1);
        QCOMPARE(qobject_cast<QLineEdit*>(w->editor())->text(), QString("k"));
        // A post from elsewhere (the navigator) first takes the open cell.
        w->source.updateRecord();
        w->ds->post();
        QCOMPARE(w->ds->rowText(0, "Kelime"), QString("k"));
    }

    void deleteAsksFirst() {
        auto w = entryWindow();
        const int n = w->ds->recordCount();
        w->ds->moveTo(1);
        QString caption, text;
        answerNextBox(QMessageBox::Cancel, &caption, &text);
        QTest::keyClick(w->grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(caption, QString("Confirm"));
        QCOMPARE(text, QString("Delete record?"));
        QCOMPARE(w->ds->recordCount(), n);

        answerNextBox(QMessageBox::Ok, &caption, &text);
        QTest::keyClick(w->grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w->ds->recordCount(), n - 1);
        QCOMPARE(w->kelime(), QString("kiraz"));
    }

    // Over a long list the grid is given a window of the rows; what shows
    // must still be the records in order from the one the scroll bar counts
    // to, with the current one in view and marked.
    void checkLongView(const Window& w, const char* step) {
        const int n = w.grid->visibleRowCount();
        const int top = w.grid->topRow();
        const int rec = w.ds->recNo();
        const QString where = QString("%1: top %2 record %3").arg(step).arg(top).arg(rec);
        if (w.ds->recordCount() > kit::DatasetModel::kWholeRows)
            QVERIFY2(w.grid->model()->rowCount() <= n + 1, qPrintable(where));
        QVERIFY2(rec >= top && rec < top + n, qPrintable(where));
        QCOMPARE(w.grid->verticalScrollBar()->maximum(), w.ds->recordCount() - n);
        QCOMPARE(w.grid->verticalScrollBar()->value(), top);
        const QModelIndex current = w.grid->currentIndex();
        QCOMPARE(current.data().toString(), w.ds->fieldText("Kelime"));
        const QRect cell = w.grid->visualRect(current);
        QVERIFY2(cell.top() >= 0 && cell.bottom() < w.grid->viewport()->height(),
                 qPrintable(where));
        // The first whole row in view holds the record at the top.
        const QPoint first(2, cell.center().y() - (rec - top) * cell.height());
        QCOMPARE(w.grid->indexAt(first).data().toString(), w.ds->rowText(top, "Kelime"));
        // The indicator's mark is drawn beside the current row.
        QHeaderView* indicator = w.grid->verticalHeader();
        QCOMPARE(indicator->logicalIndexAt(cell.center().y()), current.row());
    }

    // Keys, jumps, the scroll bar and the wheel across the window's edges,
    // in a list of a few thousand words.
    void longListMoves() {
        const int count = kit::DatasetModel::kWholeRows * 3;
        auto w = searchWindow(count);
        w->window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w->window));
        w->grid->setFocus();
        QVERIFY(w->grid->model()->rowCount() < 50); // a window, not the whole list
        const int n = w->grid->visibleRowCount();
        auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            return [&w, k, m] { QTest::keyClick(w->grid, k, m); };
        };
        auto bar = [&](QAbstractSlider::SliderAction action) {
            return [&w, action] { w->grid->verticalScrollBar()->triggerAction(action); };
        };
        const int middle = count / 2;
        const QString middleWord = w->ds->rowText(middle, "Kelime");
        struct Step {
            const char* name;
            std::function<void()> act;
            int record; // where the record ends
            int top;    // and the top row, -1: not looked at
        };
        const Step steps[] = {
            {"Page Down", key(Qt::Key_PageDown), n, n},
            {"Ctrl+End", key(Qt::Key_End, Qt::ControlModifier), count - 1, count - n},
            {"Up at the end", key(Qt::Key_Up), count - 2, count - n},
            {"Page Up", key(Qt::Key_PageUp), count - 2 - n, count - 2 * n},
            {"Ctrl+Up", key(Qt::Key_Up, Qt::ControlModifier), count - 2 * n, count - 2 * n},
            {"Ctrl+Down", key(Qt::Key_Down, Qt::ControlModifier), count - n - 1, count - 2 * n},
            {"jump", [&] { QVERIFY(w->ds->locate("Kelime", middleWord)); }, middle,
             middle - (n - 1) / 2},
            {"Down past the bottom row",
             [&] {
                 for (int i = 0; i < n; ++i)
                     QTest::keyClick(w->grid, Qt::Key_Down);
             },
             middle + n, middle + n - (n - 1)},
            {"scroll bar page down", bar(QAbstractSlider::SliderPageStepAdd), middle + 1 + n,
             middle + 1 + n},
            {"scroll bar to the end", bar(QAbstractSlider::SliderToMaximum), count - n, count - n},
            {"scroll bar to the start", bar(QAbstractSlider::SliderToMinimum), n - 1, 0},
            {"Ctrl+Home", key(Qt::Key_Home, Qt::ControlModifier), 0, 0},
            {"scroll bar dragged",
             [&] { w->grid->verticalScrollBar()->setSliderPosition(middle + 7); }, middle + 7,
             middle + 7},
            {"scroll bar arrow", bar(QAbstractSlider::SliderSingleStepAdd), middle + 8, middle + 8},
            {"click on the third row",
             [&] {
                 const QRect cell = w->grid->visualRect(w->grid->currentIndex());
                 QTest::mouseClick(w->grid->viewport(), Qt::LeftButton, {},
                                   cell.center() + QPoint(0, 2 * cell.height()));
             },
             middle + 10, middle + 8},
            {"wheel",
             [&] {
                 QWheelEvent wheel(QPointF(20, 20), w->grid->mapToGlobal(QPointF(20, 20)), QPoint(),
                                   QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                                   false);
                 QApplication::sendEvent(w->grid->viewport(), &wheel);
             },
             -1, -1},
        };
        for (const Step& step : steps) {
            const int topBefore = w->grid->topRow();
            step.act();
            if (step.record >= 0) {
                QTRY_COMPARE(w->ds->recNo(), step.record);
                QCOMPARE(w->grid->topRow(), step.top);
            } else {
                // The wheel scrolled: the record followed to the top row.
                QTRY_VERIFY(w->grid->topRow() > topBefore);
                QTRY_COMPARE(w->ds->recNo(), w->grid->topRow());
            }
            checkLongView(*w, step.name);
            QCOMPARE(w->memo->toPlainText(), w->ds->fieldText("Anlam1"));
        }
    }

    // Records added and deleted at the end of a long table keep the right
    // rows in view, and a cell editor scrolled out of the window leaves its
    // text in the record.
    void longTableChanges() {
        QList<datafix::Word> words;
        for (const datafix::Word& word : datafix::numberedWords(kit::DatasetModel::kWholeRows * 2))
            words << word;
        auto w = entryWindow(words);
        QVERIFY(datafix::activate(&w->window));
        w->grid->setFocus();
        const int count = w->ds->recordCount();
        const int n = w->grid->visibleRowCount();

        QTest::keyClick(w->grid, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w->grid, Qt::Key_Down); // appends
        QCOMPARE(w->ds->state(), store::State::Insert);
        QCOMPARE(w->ds->recordCount(), count + 1);
        QCOMPARE(w->ds->recNo(), count);
        QCOMPARE(w->grid->topRow(), count + 1 - n);
        QCOMPARE(w->grid->indicatorMark(), Grid::Mark::Insert);
        checkLongView(*w, "appended");
        QTest::keyClicks(w->grid, "zzyeni");
        QTest::keyClick(w->grid, Qt::Key_Return);
        w->ds->post();
        QCOMPARE(w->ds->fieldText("Kelime"), QString("zzyeni"));
        checkLongView(*w, "posted");

        QString caption, text;
        answerNextBox(QMessageBox::Ok, &caption, &text);
        QTest::keyClick(w->grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(text, QString("Delete record?"));
        QCOMPARE(w->ds->recordCount(), count);
        QCOMPARE(w->ds->recNo(), count - 1);
        QCOMPARE(w->grid->topRow(), count - n);
        checkLongView(*w, "deleted at the end");

        // Insert in the middle of the view, and Escape.
        w->ds->moveTo(count / 3);
        const QString before = w->ds->fieldText("Kelime");
        const int top = w->grid->topRow();
        QTest::keyClick(w->grid, Qt::Key_Insert);
        QCOMPARE(w->ds->state(), store::State::Insert);
        QCOMPARE(w->ds->recNo(), count / 3);
        QCOMPARE(w->grid->topRow(), top);
        QCOMPARE(w->grid->indicatorMark(), Grid::Mark::Insert);
        checkLongView(*w, "inserted");
        QCOMPARE(w->ds->rowText(count / 3 + 1, "Kelime"), before);
        QTest::keyClick(w->grid, Qt::Key_Escape);
        QCOMPARE(w->ds->recordCount(), count);
        QCOMPARE(w->ds->fieldText("Kelime"), before);
        checkLongView(*w, "insert cancelled");

        // Typed text in a row the scroll bar takes out of the window.
        w->ds->moveTo(count / 2);
        const int edited = w->ds->recNo();
        QTest::keyClicks(w->grid, "zzdegisik");
        QVERIFY(w->grid->editorMode());
        w->grid->verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
        QTRY_COMPARE(w->ds->state(), store::State::Browse); // the record's move posted it
        QVERIFY(!w->grid->editorMode());
        QVERIFY(w->ds->recNo() < n); // followed into the rows the scroll bar went to
        bool found = false;
        for (int r = 0; r < w->ds->recordCount() && !found; ++r)
            found = w->ds->rowText(r, "Kelime") == "zzdegisik";
        QVERIFY2(found, qPrintable(QString("row %1's text was lost").arg(edited)));
        checkLongView(*w, "after the editor");

        // The same when the grid grows shorter under the editor.
        QTest::keyClick(w->grid, Qt::Key_Down, Qt::ControlModifier);
        QTest::keyClicks(w->grid, "zzkisa");
        QVERIFY(w->grid->editorMode());
        w->grid->resize(w->grid->width(), w->grid->height() - 3 * w->grid->rowHeight(0));
        QTRY_VERIFY(!w->grid->editorMode());
        QCOMPARE(w->ds->fieldText("Kelime"), QString("zzkisa"));
        w->ds->cancel();
        checkLongView(*w, "shorter");
    }

    // A table one record over the window's threshold: a delete gives the
    // view all the rows, an append a window again, and the view stays on
    // the end either way.
    void acrossTheWindowThreshold() {
        const int count = kit::DatasetModel::kWholeRows + 1;
        QList<datafix::Word> words;
        for (const datafix::Word& word : datafix::numberedWords(count))
            words << word;
        auto w = entryWindow(words);
        QVERIFY(datafix::activate(&w->window));
        w->grid->setFocus();
        const int n = w->grid->visibleRowCount();
        QTest::keyClick(w->grid, Qt::Key_End, Qt::ControlModifier);
        checkLongView(*w, "windowed");

        QString caption, text;
        answerNextBox(QMessageBox::Ok, &caption, &text);
        QTest::keyClick(w->grid, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(w->grid->model()->rowCount(), count - 1);
        QCOMPARE(w->ds->recNo(), count - 2);
        QCOMPARE(w->grid->topRow(), count - 1 - n);
        checkLongView(*w, "all the rows");

        QTest::keyClick(w->grid, Qt::Key_Down); // appends
        QCOMPARE(w->ds->recNo(), count - 1);
        QVERIFY(w->grid->model()->rowCount() <= n + 1);
        QCOMPARE(w->grid->topRow(), count - n);
        checkLongView(*w, "windowed again");

        QTest::keyClick(w->grid, Qt::Key_Escape);
        QCOMPARE(w->ds->recNo(), count - 2);
        QCOMPARE(w->grid->model()->rowCount(), count - 1);
        checkLongView(*w, "all the rows again");
    }

    // The memo edits through the data source: typing starts the editing, the
    // text reaches the record when the focus moves on or a move posts it,
    // and Escape brings the record's text back.
    void memoEditing() {
        auto w = entryWindow();
        QVERIFY(datafix::activate(&w->window));
        w->ds->moveTo(1);
        w->memo->setFocus();
        QTest::keyClick(w->memo, Qt::Key_End);
        QTest::keyClicks(w->memo, " taze");
        QCOMPARE(w->ds->state(), store::State::Edit);
        QCOMPARE(w->ds->fieldText("Anlam1"), QString("meyve"));
        QTest::keyClick(w->memo, Qt::Key_Escape);
        QCOMPARE(w->memo->toPlainText(), QString("meyve"));

        QTest::keyClick(w->memo, Qt::Key_End);
        QTest::keyClicks(w->memo, "X");
        w->other->setFocus();
        QTRY_COMPARE(w->ds->fieldText("Anlam1"), QString("meyveX"));
        QCOMPARE(w->ds->state(), store::State::Edit);
        w->ds->cancel();
        QCOMPARE(w->memo->toPlainText(), QString("meyve"));

        // A move from the grid posts what the memo holds.
        w->memo->setFocus();
        QTest::keyClicks(w->memo, "Y");
        QTest::keyClick(w->grid, Qt::Key_Down);
        QCOMPARE(w->ds->state(), store::State::Browse);
        QCOMPARE(w->ds->rowText(1, "Anlam1"), QString("Ymeyve"));

        // With automatic editing off, typing changes nothing.
        w->source.setAutoEdit(false);
        w->memo->setFocus();
        QTest::keyClicks(w->memo, "Z");
        QCOMPARE(w->ds->state(), store::State::Browse);
        QCOMPARE(w->memo->toPlainText(), w->ds->fieldText("Anlam1"));
    }
};

QTEST_MAIN(DataGrid)
#include "tst_kit_data_grid.moc"
