// The about window driven as a user would: pointer events through the
// window system (so the implicit mouse capture applies) and keys through the
// window, mostly while it is shown modally.
#include "ui/about/hakkinda_form.h"
#include "ui/kit/imagecontrol.h"

#include <QRegularExpression>
#include <QScrollArea>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>

namespace {
// Points in the client area.
const QPoint kBackground(100, 50);
const QPoint kButton(290, 150);
const QPoint kRightStrip(325, 150);  // right of the button's picture, inside its control
const QPoint kBottomStrip(290, 173); // below the picture, the last row of the client area
const QPoint kRightColumn(331, 150); // background between the button and the window's edge
const QPoint kOffRight(350, 100);    // outside the window
} // namespace

class AboutWindowTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void description();
    void highlightRule_data();
    void highlightRule();
    void pointerOverButtonAndBackground_data();
    void pointerOverButtonAndBackground();
    void highlightKeptAcrossShowings_data();
    void highlightKeptAcrossShowings();
    void dragOffButtonKeepsCapture();
    void dragOntoButtonKeepsCapture();
    void keys_data();
    void keys();
    void escapeIsNotConsumed();

private:
    kit::ImageControl* control(const char* name) const {
        return form->findChild<kit::ImageControl*>(QLatin1String(name));
    }
    int flag() const { return control("Image2")->tag(); }
    QByteArray buttonPicture() const { return control("Image2")->pictureData(); }
    QByteArray picture(const char* holder) const { return control(holder)->pictureData(); }
    QWindow* window() const { return form->windowHandle(); }
    int runModal(const std::function<void()>& whileShown);

    std::unique_ptr<Thakkinda_form> form;
};

void AboutWindowTest::init() {
    form = std::make_unique<Thakkinda_form>();
    form->created();
}

void AboutWindowTest::cleanup() {
    form.reset();
}

// Shows the form modally and runs whileShown inside its loop, then closes it
// if it is still showing. A guard timer closes it should whileShown never
// return to the loop. Checks go after this returns: a failure inside the
// loop would not end the test.
int AboutWindowTest::runModal(const std::function<void()>& whileShown) {
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, form.get(), [this] { form->close(); });
    guard.start(20000);
    QTimer::singleShot(0, form.get(), [&] {
        if (QTest::qWaitForWindowExposed(form.get())) {
            // Park the pointer where nothing reacts, so that the first move of
            // whileShown is never dropped as a repeat of the last position.
            QTest::mouseMove(window(), QPoint(-1, -1));
            whileShown();
        }
        if (form->modalResult() == kit::Form::mrNone)
            form->close();
    });
    return form->showModal();
}

void AboutWindowTest::description() {
    QCOMPARE(form->windowTitle(), QStringLiteral("Sarvelik "));
    QCOMPARE(form->size(), QSize(333, 174));
    QCOMPARE(form->pos(), QPoint(310, 258));
    QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(form->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(form->findChild<QScrollArea*>() == nullptr);
    // At 96 ppi with the stand-in font the designed pixel layout is kept.
    QCOMPARE(form->font().pixelSize(), 11);

    // Creation order is the stacking order: the button lies over the
    // background, the holders below the client area.
    const struct {
        const char* name;
        QRect rect;
        Qt::CursorShape cursor;
        QSize picture;
    } expected[] = {
        {"Image1", QRect(0, 0, 353, 177), Qt::ArrowCursor, QSize(413, 312)},
        {"cik1", QRect(128, 248, 33, 33), Qt::ArrowCursor, QSize(49, 45)},
        {"cik2", QRect(176, 248, 33, 33), Qt::ArrowCursor, QSize(49, 45)},
        {"Image2", QRect(272, 128, 57, 49), Qt::PointingHandCursor, QSize(49, 45)},
    };
    const auto controls = form->findChildren<kit::ImageControl*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(controls.size(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& e = expected[i];
        QCOMPARE(controls[i]->objectName(), QLatin1String(e.name));
        QCOMPARE(controls[i]->geometry(), e.rect);
        QCOMPARE(controls[i]->cursor().shape(), e.cursor);
        QCOMPARE(controls[i]->pictureSize(), e.picture);
        QVERIFY(controls[i]->hint().isEmpty());
        QVERIFY(controls[i]->isVisibleTo(form.get()));
    }
    QCOMPARE(flag(), 0);
    QCOMPARE(buttonPicture(), picture("cik1"));
    QVERIFY(picture("cik1") != picture("cik2"));
}

void AboutWindowTest::highlightRule_data() {
    QTest::addColumn<QString>("handler");
    QTest::addColumn<int>("flagBefore");
    QTest::addColumn<QString>("pictureBefore"); // the holder whose picture the button shows
    QTest::addColumn<int>("flagAfter");
    QTest::addColumn<QString>("pictureAfter");

    const QString button = QStringLiteral("Image2MouseMove");
    const QString background = QStringLiteral("Image1MouseMove");
    QTest::newRow("button, normal") << button << 0 << "cik1" << 1 << "cik2";
    QTest::newRow("button, highlighted") << button << 1 << "cik2" << 1 << "cik2";
    QTest::newRow("button, other flag") << button << 2 << "cik1" << 2 << "cik1";
    QTest::newRow("background, highlighted") << background << 1 << "cik2" << 0 << "cik1";
    QTest::newRow("background, normal") << background << 0 << "cik1" << 0 << "cik1";
    QTest::newRow("background, other flag") << background << -1 << "cik2" << -1 << "cik2";
    // The flag is tested, not the picture.
    QTest::newRow("button, flag 1 over the normal picture") << button << 1 << "cik1" << 1 << "cik1";
    QTest::newRow("background, flag 0 over the highlighted picture")
        << background << 0 << "cik2" << 0 << "cik2";
}

void AboutWindowTest::highlightRule() {
    QFETCH(QString, handler);
    QFETCH(int, flagBefore);
    QFETCH(QString, pictureBefore);
    QFETCH(int, flagAfter);
    QFETCH(QString, pictureAfter);

    const QByteArray normal = picture("cik1");
    const QByteArray highlighted = picture("cik2");
    kit::ImageControl* button = control("Image2");
    button->assignPicture(*control(qPrintable(pictureBefore)));
    button->setTag(flagBefore);

    if (handler == QLatin1String("Image1MouseMove"))
        form->Image1MouseMove();
    else
        form->Image2MouseMove();

    QCOMPARE(flag(), flagAfter);
    QCOMPARE(buttonPicture(), picture(qPrintable(pictureAfter)));
    QCOMPARE(picture("cik1"), normal);
    QCOMPARE(picture("cik2"), highlighted);
}

void AboutWindowTest::pointerOverButtonAndBackground_data() {
    QTest::addColumn<bool>("highlightedBefore");
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<int>("flagAfter");

    QTest::newRow("button") << false << kButton << 1;
    QTest::newRow("right strip of the button") << false << kRightStrip << 1;
    QTest::newRow("bottom strip of the button") << false << kBottomStrip << 1;
    QTest::newRow("background") << true << kBackground << 0;
    QTest::newRow("column right of the button") << true << kRightColumn << 0;
    QTest::newRow("background while normal") << false << kBackground << 0;
}

void AboutWindowTest::pointerOverButtonAndBackground() {
    QFETCH(bool, highlightedBefore);
    QFETCH(QPoint, point);
    QFETCH(int, flagAfter);

    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    QTest::mouseMove(window(), QPoint(-1, -1));
    if (highlightedBefore)
        form->Image2MouseMove();

    QTest::mouseMove(window(), point);
    QCOMPARE(flag(), flagAfter);
    QCOMPARE(buttonPicture(), picture(flagAfter ? "cik2" : "cik1"));
}

void AboutWindowTest::highlightKeptAcrossShowings_data() {
    QTest::addColumn<QString>("route");
    QTest::newRow("button") << "button";
    QTest::newRow("button's right strip") << "strip";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("close box") << "close box";
}

void AboutWindowTest::highlightKeptAcrossShowings() {
    QFETCH(QString, route);

    int flagAtClose = -1;
    bool closedByRoute = false;
    const int result = runModal([&] {
        QTest::mouseMove(window(), kButton);
        flagAtClose = flag();
        if (route == QLatin1String("button"))
            QTest::mouseClick(window(), Qt::LeftButton, {}, kButton);
        else if (route == QLatin1String("strip"))
            QTest::mouseClick(window(), Qt::LeftButton, {}, kRightStrip);
        else if (route == QLatin1String("escape"))
            QTest::keyClick(window(), Qt::Key_Escape);
        else
            window()->close();
        closedByRoute = form->modalResult() == kit::Form::mrCancel;
    });
    QVERIFY(closedByRoute);
    QCOMPARE(result, int(kit::Form::mrCancel));
    QVERIFY(form->isHidden());
    QCOMPARE(flagAtClose, 1);

    int flagAtShow = -1, flagAfterBackground = -1;
    QByteArray pictureAtShow;
    runModal([&] {
        flagAtShow = flag();
        pictureAtShow = buttonPicture();
        QTest::mouseMove(window(), kBackground);
        flagAfterBackground = flag();
    });
    QCOMPARE(flagAtShow, 1);
    QCOMPARE(pictureAtShow, picture("cik2"));
    QCOMPARE(flagAfterBackground, 0);
    QCOMPARE(buttonPicture(), picture("cik1"));
}

void AboutWindowTest::dragOffButtonKeepsCapture() {
    int flagDuringDrag = -1, flagAfterRelease = -1, flagAfterMove = -1;
    bool openAfterRelease = false;
    runModal([&] {
        QTest::mouseMove(window(), kButton);
        QTest::mousePress(window(), Qt::LeftButton, {}, kButton);
        QTest::mouseMove(window(), kBackground);
        QTest::mouseMove(window(), kRightColumn);
        flagDuringDrag = flag();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("outside target window"));
        QTest::mouseRelease(window(), Qt::LeftButton, {}, kOffRight);
        openAfterRelease = form->modalResult() == kit::Form::mrNone;
        flagAfterRelease = flag();
        QTest::mouseMove(window(), kBackground + QPoint(1, 1));
        flagAfterMove = flag();
    });
    QVERIFY(openAfterRelease);
    QCOMPARE(flagDuringDrag, 1);
    QCOMPARE(flagAfterRelease, 1);
    QCOMPARE(flagAfterMove, 0);
}

void AboutWindowTest::dragOntoButtonKeepsCapture() {
    int flagDuringDrag = -1, flagAfterRelease = -1, flagAfterMove = -1;
    bool openAfterRelease = false;
    runModal([&] {
        QTest::mouseMove(window(), kBackground);
        QTest::mousePress(window(), Qt::LeftButton, {}, kBackground);
        QTest::mouseMove(window(), kRightStrip);
        QTest::mouseMove(window(), kButton);
        flagDuringDrag = flag();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, kButton);
        openAfterRelease = form->modalResult() == kit::Form::mrNone;
        flagAfterRelease = flag();
        QTest::mouseMove(window(), kButton + QPoint(1, 1));
        flagAfterMove = flag();
    });
    QVERIFY(openAfterRelease);
    QCOMPARE(flagDuringDrag, 0);
    QCOMPARE(flagAfterRelease, 0);
    QCOMPARE(flagAfterMove, 1);
}

void AboutWindowTest::keys_data() {
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Escape") << Qt::Key_Escape << true;
    QTest::newRow("Return") << Qt::Key_Return << false;
    QTest::newRow("Enter") << Qt::Key_Enter << false;
    QTest::newRow("Space") << Qt::Key_Space << false;
    QTest::newRow("Tab") << Qt::Key_Tab << false;
    QTest::newRow("F1") << Qt::Key_F1 << false;
}

void AboutWindowTest::keys() {
    QFETCH(Qt::Key, key);
    QFETCH(bool, closes);

    bool closed = false;
    int flagAfter = -1;
    const int result = runModal([&] {
        QTest::mouseMove(window(), kButton); // wherever the pointer is
        QTest::keyClick(window(), key);
        closed = form->modalResult() != kit::Form::mrNone;
        flagAfter = flag();
    });
    QCOMPARE(closed, closes);
    QCOMPARE(result, int(kit::Form::mrCancel));
    QCOMPARE(flagAfter, 1);
}

void AboutWindowTest::escapeIsNotConsumed() {
    QChar escape(27);
    form->FormKeyPress(escape);
    QCOMPARE(escape, QChar(27));
}

QTEST_MAIN(AboutWindowTest)
#include "tst_hakkinda_form.moc"
