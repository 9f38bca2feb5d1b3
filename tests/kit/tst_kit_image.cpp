// The image control as a picture button: clicks, what assistive tools see
// of it, and its hint; how it draws its picture, on the screen's device
// pixels (CTest runs this on scaled screens too).
#include "ui/kit/accessibility.h"
#include "ui/kit/hints.h"
#include "ui/kit/imagecontrol.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWindow>
#include <map>
#include <memory>

namespace {

QByteArray jpeg(const QImage& image) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG");
    return data;
}

QByteArray jpeg(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return jpeg(image);
}

bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 &&
           qAbs(a.blue() - b.blue()) < 24;
}

// A picture whose every device pixel differs from its neighbours, so that
// only a drawing one device pixel to one gives back the same pixels.
QImage checkered(QSize size, QColor colour) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixelColor(x, y, (x + y) % 2 ? colour : colour.darker(160));
    return image;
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
    void drawsTheDrawingForTheScreen();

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
    const qreal ratio = shot.devicePixelRatio();
    auto at = [&](double x, double y) {
        return shot.pixelColor(static_cast<int>(x * ratio), static_cast<int>(y * ratio));
    };
    QVERIFY(near(at(20 + 5, 20 + 5), Qt::white));
    QVERIFY(near(at(20 + 49.5, 20 + 29.5), Qt::white));
    QVERIFY(near(at(20 + 55, 20 + 10), QColor(Qt::darkCyan)));
    QVERIFY(near(at(20 + 10, 20 + 35), QColor(Qt::darkCyan)));
}

// A picture file with denser drawings beside it: the screen's device pixel
// ratio picks the least dense one that is dense enough, else the densest,
// drawn over the same pixels of the window; the screen's own ratio is drawn
// one device pixel to one. A copy of the picture keeps them.
void ImageControlTest::drawsTheDrawingForTheScreen() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QSize size(50, 30);
    const std::map<qreal, QColor> drawings = {{1, Qt::white}, {1.5, Qt::green}, {2, Qt::yellow}};
    std::map<qreal, QByteArray> files;
    for (const auto& [scale, colour] : drawings) {
        const QString name =
            scale == 1 ? QStringLiteral("pic.jpg") : QStringLiteral("pic@%1x.jpg").arg(scale);
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        files[scale] = jpeg(checkered((QSizeF(size) * scale).toSize(), colour));
        file.write(files[scale]);
    }
    auto* holder = new kit::ImageControl(window.get());
    holder->setGeometry(0, 0, 0, 0);
    holder->setPictureFile(dir.filePath(QStringLiteral("pic.jpg")));
    button->assignPicture(*holder);
    QCOMPARE(button->pictureSize(), size);

    const qreal ratio = button->devicePixelRatioF();
    auto drawing = drawings.lower_bound(ratio - 0.01);
    if (drawing == drawings.end())
        drawing = std::prev(drawing);
    const QImage shot = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shot.devicePixelRatio(), ratio);
    const QRect covered((QPointF(button->pos()) * ratio).toPoint(),
                        (QSizeF(size) * ratio).toSize());
    if (qFuzzyCompare(drawing->first, ratio)) {
        QImage decoded;
        QVERIFY(decoded.loadFromData(files[drawing->first]));
        decoded.setDevicePixelRatio(ratio);
        QCOMPARE(shot.copy(covered), decoded.convertToFormat(QImage::Format_RGB32));
    } else {
        // Resampled: on the whole, the colour of that drawing's checks.
        const QColor dark = drawing->second.darker(160);
        const QColor expected = QColor::fromRgbF((drawing->second.redF() + dark.redF()) / 2,
                                                 (drawing->second.greenF() + dark.greenF()) / 2,
                                                 (drawing->second.blueF() + dark.blueF()) / 2);
        const QImage mean = shot.copy(covered.adjusted(1, 1, -1, -1))
                                .scaled(1, 1, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        QVERIFY(near(mean.pixelColor(0, 0), expected));
    }
    // The control's uncovered strip shows what lies beneath.
    QVERIFY(near(shot.pixelColor(covered.right() + 2 * ratio, covered.center().y()),
                 QColor(Qt::darkCyan)));
    QVERIFY(near(shot.pixelColor(covered.center().x(), covered.bottom() + 2 * ratio),
                 QColor(Qt::darkCyan)));
}

QTEST_MAIN(ImageControlTest)
#include "tst_kit_image.moc"
