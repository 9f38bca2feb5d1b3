// The image control as a picture button: clicks, what assistive tools see
// of it, and its hint.
#include "ui/kit/accessibility.h"
#include "ui/kit/hints.h"
#include "ui/kit/imagecontrol.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <memory>

namespace {

QByteArray jpeg(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return data;
}

} // namespace

class ImageControlTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void clickNeedsPressAndReleaseOverTheControl_data();
    void clickNeedsPressAndReleaseOverTheControl();
    void doubleClickClicksOnce();
    void accessibleRoleAndName();
    void hintHidesAtOnce_data();
    void hintHidesAtOnce();
    void drawsPictureUnscaledFromTopLeft();

private:
    std::unique_ptr<QWidget> window;
    kit::ImageControl* background = nullptr;
    kit::ImageControl* button = nullptr;
    int clicks = 0;
};

void ImageControlTest::initTestCase() {
    kit::installHints(*qApp);
    kit::installAccessibility();
}

void ImageControlTest::init() {
    window = std::make_unique<QWidget>();
    window->resize(200, 100);
    background = new kit::ImageControl(window.get());
    background->setGeometry(0, 0, 200, 100);
    background->setPicture(jpeg(QSize(200, 100), Qt::darkCyan));
    button = new kit::ImageControl(window.get());
    button->setGeometry(20, 20, 60, 40);
    button->setPicture(jpeg(QSize(50, 30), Qt::white));
    button->setHint(QStringLiteral("Kelime -> Anlam (F8)"));
    clicks = 0;
    connect(button, &kit::ImageControl::clicked, this, [this] { ++clicks; });
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void ImageControlTest::cleanup() {
    window.reset();
}

void ImageControlTest::clickNeedsPressAndReleaseOverTheControl_data() {
    QTest::addColumn<QPoint>("press");
    QTest::addColumn<QPoint>("release");
    QTest::addColumn<int>("expected");
    QTest::newRow("on the picture") << QPoint(30, 30) << QPoint(40, 35) << 1;
    // The control's uncovered strip counts as the control.
    QTest::newRow("beside the picture") << QPoint(75, 55) << QPoint(75, 55) << 1;
    QTest::newRow("released off it") << QPoint(30, 30) << QPoint(150, 80) << 0;
    QTest::newRow("pressed off it") << QPoint(150, 80) << QPoint(30, 30) << 0;
}

// Through the window, so that the events reach the control under the
// pointer and the mouse capture of the pressed control applies.
void ImageControlTest::clickNeedsPressAndReleaseOverTheControl() {
    QFETCH(QPoint, press);
    QFETCH(QPoint, release);
    QFETCH(int, expected);
    QWindow* w = window->windowHandle();
    QTest::mousePress(w, Qt::LeftButton, {}, press);
    QTest::mouseMove(w, (press + release) / 2);
    QTest::mouseMove(w, release);
    QTest::mouseRelease(w, Qt::LeftButton, {}, release);
    QCOMPARE(clicks, expected);
}

void ImageControlTest::doubleClickClicksOnce() {
    QTest::mouseDClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(30, 30));
    QCOMPARE(clicks, 1);
}

void ImageControlTest::accessibleRoleAndName() {
    QAccessibleInterface* buttonInterface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(buttonInterface);
    QCOMPARE(buttonInterface->role(), QAccessible::Button);
    QCOMPARE(buttonInterface->text(QAccessible::Name), QStringLiteral("Kelime -> Anlam (F8)"));
    buttonInterface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(clicks, 1);

    QAccessibleInterface* backgroundInterface = QAccessible::queryAccessibleInterface(background);
    QVERIFY(backgroundInterface);
    QCOMPARE(backgroundInterface->role(), QAccessible::Graphic);
    QVERIFY(backgroundInterface->actionInterface() == nullptr ||
            backgroundInterface->actionInterface()->actionNames().isEmpty());
}

void ImageControlTest::hintHidesAtOnce_data() {
    QTest::addColumn<bool>("key");
    QTest::newRow("a key press") << true;
    QTest::newRow("a move onto the background") << false;
}

// Not a moment later, as the toolkit would hide it.
void ImageControlTest::hintHidesAtOnce() {
    QFETCH(bool, key);
    QTest::mouseMove(window->windowHandle(), QPoint(150, 80));
    QTest::mouseMove(window->windowHandle(), QPoint(30, 30));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(QToolTip::text(), QStringLiteral("Kelime -> Anlam (F8)"));
    if (key)
        QTest::keyClick(window.get(), Qt::Key_A);
    else
        QTest::mouseMove(window->windowHandle(), QPoint(150, 80));
    QVERIFY(!QToolTip::isVisible());
}

// Smaller than the control: drawn once at its own size, the rest shows what
// lies beneath (the background's colour here).
void ImageControlTest::drawsPictureUnscaledFromTopLeft() {
    const QImage shot = window->grab().toImage();
    auto near = [](QColor a, QColor b) {
        return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
               qAbs(a.blue() - b.blue()) < 24;
    };
    QVERIFY(near(shot.pixelColor(20 + 5, 20 + 5), Qt::white));
    QVERIFY(near(shot.pixelColor(20 + 49, 20 + 29), Qt::white));
    QVERIFY(near(shot.pixelColor(20 + 55, 20 + 10), QColor(Qt::darkCyan)));
    QVERIFY(near(shot.pixelColor(20 + 10, 20 + 35), QColor(Qt::darkCyan)));
}

QTEST_MAIN(ImageControlTest)
#include "tst_kit_image.moc"
