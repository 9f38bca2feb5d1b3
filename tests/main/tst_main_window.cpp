// The main window driven as a user would: pointer events through the window
// (so the mouse capture of a pressed control applies) and keys as the
// window system delivers them, with the real window set around it.
#include "ui/about/hakkinda_form.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/guard.h"
#include "ui/kit/imagecontrol.h"
#include "ui/main/ana_form.h"
#include "ui/search/ara_form.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>

namespace {

const QStringList kButtons{"Image4", "Image5", "Image6", "Image7"};
const QStringList kNormal{"ka1", "ak1", "yardim1", "cikis1"};
const QStringList kHighlighted{"ka2", "ak2", "yardim2", "cikis2"};

// Points of the scroll area's canvas, in window coordinates when it is not
// scrolled.
const QPoint kBackground(180, 20);
const QPoint kImage4(50, 100);
const QPoint kImage5(50, 140);
const QPoint kImage6(140, 95);
const QPoint kImage7(150, 150);

QByteArray resource(const QString& name) {
    QFile file(QStringLiteral(":/pictures/") + name + QStringLiteral(".jpg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void description();
    void highlightRule_data();
    void highlightRule();
    void pointerMoves_data();
    void pointerMoves();
    void dragFromButtonKeepsCapture();
    void dragOntoButtonKeepsCapture();
    void buttonsOpenWindows_data();
    void buttonsOpenWindows();
    void shortcuts_data();
    void shortcuts();
    void shortcutsInertWhileAWindowIsShown();
    void closingEndsTheProgram_data();
    void closingEndsTheProgram();

private:
    kit::ImageControl* control(const QString& name) const {
        return ana_form->findChild<kit::ImageControl*>(name);
    }
    QWindow* window() const { return ana_form->windowHandle(); }
    QPoint inWindow(QPoint canvasPoint) const {
        return ana_form->canvas()->mapTo(ana_form, canvasPoint);
    }
    void moveTo(QPoint canvasPoint) { QTest::mouseMove(window(), inWindow(canvasPoint)); }
    // The button that shows its highlighted picture with flag 1, the others
    // showing their normal pictures with flag 0; fails on anything else.
    QString highlighted();
    void highlight(const QString& button);

    QTimer modalCloser;
    QStringList opened; // "name" or "name:Tag" of each window shown modally
    QStringList errors;
};

void MainWindowTest::initTestCase() {
    // Modal windows opened by the handlers under test are noted and closed
    // again, so that a failing check never leaves a nested loop running.
    modalCloser.setInterval(20);
    connect(&modalCloser, &QTimer::timeout, this, [this] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            QString name = modal->objectName();
            if (modal == ara_form)
                name += QStringLiteral(":%1").arg(ara_form->tag());
            opened << name;
            modal->close();
        }
    });
    kit::setErrorHandler([this](const QString& message) { errors << message; });

    ana_form = new Tana_form;
    ana_form->created();
    kit::Form::setMainForm(ana_form);
    ara_form = new Tara_form;
    ara_form->created();
    giris_form = new Tgiris_form;
    giris_form->created();
    hakkinda_form = new Thakkinda_form;
    hakkinda_form->created();
}

void MainWindowTest::cleanupTestCase() {
    delete hakkinda_form;
    delete giris_form;
    delete ara_form;
    delete ana_form;
    kit::setErrorHandler({});
}

void MainWindowTest::init() {
    errors.clear(); // start-up errors of the other windows (no word table here)
    opened.clear();
    modalCloser.start();
    ana_form->show();
    ana_form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(ana_form));
    highlight(QString());
    moveTo(QPoint(2, 2)); // a first move that changes nothing
    moveTo(QPoint(1, 1));
}

void MainWindowTest::cleanup() {
    modalCloser.stop();
    ana_form->findChild<QScrollArea*>()->horizontalScrollBar()->setValue(0);
    QCOMPARE(errors, QStringList());
}

QString MainWindowTest::highlighted() {
    QString result;
    for (int i = 0; i < kButtons.size(); ++i) {
        kit::ImageControl* button = control(kButtons[i]);
        if (button->tag() == 1) {
            if (!result.isEmpty() || button->pictureData() != resource(kHighlighted[i]))
                return QStringLiteral("inconsistent");
            result = kButtons[i];
        } else if (button->tag() != 0 || button->pictureData() != resource(kNormal[i])) {
            return QStringLiteral("inconsistent");
        }
    }
    return result;
}

void MainWindowTest::highlight(const QString& button) {
    if (button == QLatin1String("Image4"))
        ana_form->Image4MouseMove();
    else if (button == QLatin1String("Image5"))
        ana_form->Image5MouseMove();
    else if (button == QLatin1String("Image6"))
        ana_form->Image6MouseMove();
    else if (button == QLatin1String("Image7"))
        ana_form->Image7MouseMove();
    else
        ana_form->Image1MouseMove();
}

void MainWindowTest::description() {
    QCOMPARE(ana_form->windowTitle(), QStringLiteral("Sarvelik"));
    QCOMPARE(ana_form->pos(), QPoint(341, 326));
    QCOMPARE(ana_form->minimumSize(), QSize(203, 203));
    QCOMPARE(ana_form->maximumSize(), QSize(203, 203));
    QVERIFY(ana_form->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!(ana_form->windowFlags() & Qt::WindowMaximizeButtonHint));

    // The scroll range is the extent of the controls, past the client area
    // both ways, and scrolling starts at the top left.
    auto* area = ana_form->findChild<QScrollArea*>();
    QVERIFY(area);
    QCOMPARE(ana_form->canvas()->size(), QSize(489, 273));
    QVERIFY(area->horizontalScrollBar()->isVisible());
    QVERIFY(area->verticalScrollBar()->isVisible());
    QCOMPARE(area->horizontalScrollBar()->value(), 0);
    QCOMPARE(area->verticalScrollBar()->value(), 0);

    // Creation order is stacking order: a later control lies above.
    QStringList order;
    for (QObject* child : ana_form->canvas()->children()) {
        if (qobject_cast<kit::ImageControl*>(child))
            order << child->objectName();
    }
    QCOMPARE(order, (QStringList{"Image1", "ka1", "ka2", "ak1", "ak2", "yardim1", "yardim2",
                                 "cikis1", "cikis2", "Image4", "Image5", "Image6", "Image7"}));
    QCOMPARE(control("Image1")->pictureSize(), QSize(413, 312));
    for (int i = 0; i < kButtons.size(); ++i) {
        QCOMPARE(control(kButtons[i])->cursor().shape(), Qt::PointingHandCursor);
        QVERIFY(control(kButtons[i])->actsAsButton());
        QVERIFY(!control(kNormal[i])->actsAsButton());
    }
    QCOMPARE(control("Image6")->hint(), QStringLiteral("Yardım (F1)"));
    QCOMPARE(control("Image7")->hint(), QStringLiteral("Çıkış (F10)"));
}

void MainWindowTest::highlightRule_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("handler");
    QTest::addColumn<QString>("after");
    const QStringList states{QString(), "Image4", "Image5", "Image6", "Image7"};
    for (const QString& before : states) {
        for (const QString& over : QStringList{"Image1"} + kButtons) {
            const QString after = over == QLatin1String("Image1") ? QString() : over;
            const QString label = (before.isEmpty() ? QStringLiteral("none") : before) +
                                  QStringLiteral(", move over ") + over;
            QTest::newRow(qPrintable(label)) << before << over << after;
        }
    }
}

// Every handler from every state; the holders keep their own pictures.
void MainWindowTest::highlightRule() {
    QFETCH(QString, before);
    QFETCH(QString, handler);
    QFETCH(QString, after);
    highlight(before);
    QCOMPARE(highlighted(), before);
    highlight(handler);
    QCOMPARE(highlighted(), after);
    for (const QString& holder : kNormal + kHighlighted)
        QCOMPARE(control(holder)->pictureData(), resource(holder));
}

void MainWindowTest::pointerMoves_data() {
    QTest::addColumn<QList<QPoint>>("path");
    QTest::addColumn<bool>("scrolledRight");
    QTest::addColumn<QString>("after");
    QTest::newRow("onto Image4") << QList<QPoint>{kBackground, kImage4} << false << "Image4";
    QTest::newRow("about inside Image4")
        << QList<QPoint>{kImage4, kImage4 + QPoint(20, -10), kImage4 + QPoint(30, 10)} << false
        << "Image4";
    QTest::newRow("back onto the background")
        << QList<QPoint>{kImage4, kBackground} << false << QString();
    // Row 120 belongs to both; Image5 lies above.
    QTest::newRow("Image4 straight down to row 120")
        << QList<QPoint>{QPoint(50, 110), QPoint(50, 120)} << false << "Image5";
    QTest::newRow("Image5 straight up to row 119")
        << QList<QPoint>{QPoint(50, 130), QPoint(50, 119)} << false << "Image4";
    QTest::newRow("Image6") << QList<QPoint>{kImage5, kImage6} << false << "Image6";
    QTest::newRow("Image7") << QList<QPoint>{kImage6, kImage7} << false << "Image7";
    // Scrolled to the right: the holders are out in the open and do nothing.
    QTest::newRow("over the holders")
        << QList<QPoint>{QPoint(365, 5), QPoint(400, 20), QPoint(460, 60), QPoint(470, 150)} << true
        << "Image6";
}

void MainWindowTest::pointerMoves() {
    QFETCH(QList<QPoint>, path);
    QFETCH(bool, scrolledRight);
    QFETCH(QString, after);
    auto* bar = ana_form->findChild<QScrollArea*>()->horizontalScrollBar();
    if (scrolledRight) {
        highlight(after); // what the holders must leave as it is
        bar->setValue(bar->maximum());
    }
    for (QPoint point : path)
        moveTo(point);
    QCOMPARE(highlighted(), after);
}

// Pressed on a button, the button keeps the moves until the release; a
// release off it is no click.
void MainWindowTest::dragFromButtonKeepsCapture() {
    QSignalSpy clicks(control("Image4"), &kit::ImageControl::clicked);
    moveTo(kImage4);
    QTest::mousePress(window(), Qt::LeftButton, {}, inWindow(kImage4));
    moveTo(kBackground);
    moveTo(kImage5);
    QCOMPARE(highlighted(), QStringLiteral("Image4"));
    QTest::mouseRelease(window(), Qt::LeftButton, {}, inWindow(kImage5));
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(highlighted(), QStringLiteral("Image4"));
    moveTo(kImage5 + QPoint(1, 1));
    QCOMPARE(highlighted(), QStringLiteral("Image5"));
    QCOMPARE(opened, QStringList());
}

void MainWindowTest::dragOntoButtonKeepsCapture() {
    QSignalSpy clicks(control("Image5"), &kit::ImageControl::clicked);
    moveTo(kBackground);
    QTest::mousePress(window(), Qt::LeftButton, {}, inWindow(kBackground));
    moveTo(kImage5);
    moveTo(kImage5 + QPoint(2, 2));
    QCOMPARE(highlighted(), QString());
    QTest::mouseRelease(window(), Qt::LeftButton, {}, inWindow(kImage5 + QPoint(2, 2)));
    QCOMPARE(clicks.count(), 0);
    QCOMPARE(highlighted(), QString());
    moveTo(kImage5 + QPoint(3, 3));
    QCOMPARE(highlighted(), QStringLiteral("Image5"));
    QCOMPARE(opened, QStringList());
}

void MainWindowTest::buttonsOpenWindows_data() {
    QTest::addColumn<QPoint>("button");
    QTest::addColumn<QString>("opens");
    QTest::newRow("Image4") << kImage4 << "ara_form:0";
    QTest::newRow("Image5") << kImage5 << "ara_form:1";
    QTest::newRow("Image6") << kImage6 << "hakkinda_form";
}

// The highlight stays through the showing of the other window.
void MainWindowTest::buttonsOpenWindows() {
    QFETCH(QPoint, button);
    QFETCH(QString, opens);
    moveTo(button);
    const QString before = highlighted();
    QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(button));
    QCOMPARE(opened, QStringList{opens});
    QCOMPARE(highlighted(), before);
    QVERIFY(ana_form->isEnabled());
}

void MainWindowTest::shortcuts_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("opens");
    const Qt::KeyboardModifiers none;
    QTest::newRow("F8") << int(Qt::Key_F8) << none << "ara_form:0";
    QTest::newRow("F9") << int(Qt::Key_F9) << none << "ara_form:1";
    QTest::newRow("F1") << int(Qt::Key_F1) << none << "hakkinda_form";
    QTest::newRow("Ctrl+J") << int(Qt::Key_J) << Qt::KeyboardModifiers(Qt::ControlModifier)
                            << "giris_form";
    QTest::newRow("Shift+F8") << int(Qt::Key_F8) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                              << QString();
    QTest::newRow("Ctrl+F8") << int(Qt::Key_F8) << Qt::KeyboardModifiers(Qt::ControlModifier)
                             << QString();
    QTest::newRow("Alt+F9") << int(Qt::Key_F9) << Qt::KeyboardModifiers(Qt::AltModifier)
                            << QString();
    QTest::newRow("Ctrl+F1") << int(Qt::Key_F1) << Qt::KeyboardModifiers(Qt::ControlModifier)
                             << QString();
    QTest::newRow("J") << int(Qt::Key_J) << none << QString();
    QTest::newRow("Ctrl+Shift+J") << int(Qt::Key_J)
                                  << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::ShiftModifier)
                                  << QString();
    QTest::newRow("Ctrl+Alt+J") << int(Qt::Key_J)
                                << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
                                << QString();
    QTest::newRow("Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << QString();
    QTest::newRow("Escape") << int(Qt::Key_Escape) << none << QString();
}

void MainWindowTest::shortcuts() {
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, opens);
    QTest::keyClick(ana_form, Qt::Key(key), modifiers);
    QCOMPARE(opened, opens.isEmpty() ? QStringList() : QStringList{opens});
    QVERIFY(ana_form->isVisible());
}

// While another window is shown modally the main window is disabled and its
// keys do nothing, whichever window they are given to.
void MainWindowTest::shortcutsInertWhileAWindowIsShown() {
    modalCloser.stop();
    bool enabledWhileShown = true;
    QTimer::singleShot(0, this, [&] {
        enabledWhileShown = ana_form->isEnabled();
        for (QWidget* target : {static_cast<QWidget*>(ana_form), QApplication::activeWindow()}) {
            if (!target)
                continue;
            QTest::keyClick(target, Qt::Key_F1);
            QTest::keyClick(target, Qt::Key_F9);
            QTest::keyClick(target, Qt::Key_J, Qt::ControlModifier);
            QTest::keyClick(target, Qt::Key_F10);
        }
        modalCloser.start(); // closes the search window, and anything opened by mistake
    });
    QTest::keyClick(ana_form, Qt::Key_F8);
    QCOMPARE(opened, QStringList{"ara_form:0"});
    QVERIFY(!enabledWhileShown);
    QVERIFY(ana_form->isEnabled());
    QVERIFY(ana_form->isVisible());
}

void MainWindowTest::closingEndsTheProgram_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("exit button") << "exit button";
    QTest::newRow("F10") << "F10";
    QTest::newRow("close box") << "close box";
}

// Without a question: the event loop ends and the window is gone.
void MainWindowTest::closingEndsTheProgram() {
    QFETCH(QString, route);
    QTimer::singleShot(0, this, [&] {
        if (route == QLatin1String("exit button"))
            QTest::mouseClick(window(), Qt::LeftButton, {}, inWindow(kImage7));
        else if (route == QLatin1String("F10"))
            QTest::keyClick(ana_form, Qt::Key_F10);
        else
            window()->close();
    });
    QTimer stuck; // keeps a failure from hanging the test
    stuck.setSingleShot(true);
    connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    stuck.start(20000);
    const int exitCode = QApplication::exec();
    QCOMPARE(exitCode, 0);
    QVERIFY(!ana_form->isVisible());
    QCOMPARE(opened, QStringList());
}

QTEST_MAIN(MainWindowTest)
#include "tst_main_window.moc"
