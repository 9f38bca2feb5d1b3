// The program's windows on a scaled desktop, as the screen shows them: each
// window's client area is its layout times the desktop's factor (within a
// device pixel) at the designed place, the text of the window font grows
// with it, the pictures are their drawings for that factor one device pixel
// to one, and the about window's own rule applies to the logical pixels per
// inch the factor leaves. CTest runs this on screens of several factors and
// tells it the factor to expect in SARVELIK_EXPECT_SCALE (1 if unset).
#include "app/application.h"
#include "app/windowset.h"
#include "store/datadir.h"
#include "support/wordtable.h"
#include "ui/about/hakkinda_form.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/guard.h"
#include "ui/kit/imagecontrol.h"
#include "ui/kit/statusbar.h"
#include "ui/main/ana_form.h"
#include "ui/search/ara_form.h"

#include <QCursor>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <cmath>
#include <map>

namespace {

qreal expectedScale() {
    const QByteArray value = qgetenv("SARVELIK_EXPECT_SCALE");
    return value.isEmpty() ? 1 : value.toDouble();
}

bool onX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// A shown window's client area in device pixels, as the X server holds it,
// with the whole screen around it; on the headless platform, as the window
// draws itself.
struct Shot {
    QImage client;
    QImage screen;
};

Shot onScreen(QWidget* window) {
    if (!onX11())
        return {window->grab().toImage().convertToFormat(QImage::Format_RGB32), {}};
    QScreen* screen = window->screen();
    return {screen->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32),
            screen->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32)};
}

bool inked(const QImage& image, int x, int y) {
    return qGray(image.pixel(x, y)) < 128; // dark on a light ground
}

// The height in pixels of the leftmost mark in area: its first run of
// inked columns, which a caret further right does not touch.
int firstMarkHeight(const QImage& image, const QRect& area) {
    int first = -1, last = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        bool any = false;
        for (int y = area.top(); y <= area.bottom() && !any; ++y)
            any = inked(image, x, y);
        if (any && first < 0)
            first = x;
        if (any)
            last = x;
        else if (first >= 0)
            break;
    }
    int top = area.bottom() + 1, bottom = area.top() - 1;
    for (int x = first; first >= 0 && x <= last; ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            if (inked(image, x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    return std::max(0, bottom - top + 1);
}

// The glyph "0" of a font drawn at one device pixel to the pixel.
int glyphHeightAtScaleOne(const QFont& font) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(8, 48, QStringLiteral("0"));
    painter.end();
    return firstMarkHeight(image, image.rect());
}

QRect toDevice(const QRect& r, qreal scale) {
    return QRect(qRound(r.x() * scale), qRound(r.y() * scale), qRound(r.width() * scale),
                 qRound(r.height() * scale));
}

bool within1(int got, double expected) {
    return std::abs(got - expected) <= 1;
}

} // namespace

class WindowScale : public QObject {
    Q_OBJECT

    app::WindowSet windows;
    QStringList errors;
    qreal scale = 1;

    // Shows a window where it opens, takes what the screen shows of it, hides
    // it again and runs the checks on that.
    void whileShown(kit::Form* form, const std::function<void(const Shot&)>& checks,
                    const std::function<void()>& prepare = {}) {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        if (prepare)
            prepare();
        QTest::qWait(onX11() ? 300 : 50); // painted, and on the server
        const Shot shot = onScreen(form);
        form->hide();
        QVERIFY(!shot.client.isNull());
        checks(shot);
    }

    void checkClientArea(kit::Form* form, const Shot& shot, QSize layout, QPoint designed) {
        QCOMPARE(form->size(), layout);
        const QSize device = shot.client.size();
        QVERIFY2(within1(device.width(), layout.width() * scale) &&
                     within1(device.height(), layout.height() * scale),
                 qPrintable(QStringLiteral("%1: %2 x %3 device pixels for %4 x %5 at %6")
                                .arg(form->objectName())
                                .arg(device.width())
                                .arg(device.height())
                                .arg(layout.width())
                                .arg(layout.height())
                                .arg(scale)));
        QCOMPARE(form->frameGeometry().topLeft(), designed);
        if (!shot.screen.isNull()) {
            // Nothing frames the window here: its client area lies on the
            // screen at its designed place in logical pixels.
            const QPoint place = (QPointF(form->geometry().topLeft()) * scale).toPoint();
            QCOMPARE(shot.screen.copy(QRect(place, device)), shot.client);
        }
    }

    // The text of the window font in a one-line box, "0 " typed into it,
    // drawn that many times as high as at scale 1.
    void checkWindowFont(kit::Form* form, const Shot& shot, QLineEdit* edit) {
        QCOMPARE(edit->text(), QStringLiteral("0 "));
        QCOMPARE(edit->font().pixelSize(), 11);
        QCOMPARE(QFontMetrics(edit->font()).height(), 13);
        const QRect box(edit->mapTo(form, QPoint()), edit->size());
        const QRect inside = toDevice(box.adjusted(3, 3, -3, -3), scale);
        const int atOne = glyphHeightAtScaleOne(edit->font());
        const int here = firstMarkHeight(shot.client, inside);
        QVERIFY2(atOne > 0 && within1(here, atOne * scale),
                 qPrintable(QStringLiteral("\"0\" is %1 device pixels high at %2, %3 at 1")
                                .arg(here)
                                .arg(scale)
                                .arg(atOne)));
    }

    // A picture control's drawing for this factor, one device pixel to one,
    // over the part of the control and the window it covers (less a pixel at
    // the edges a fraction may round either way).
    void checkPicture(kit::Form* form, const Shot& shot, kit::ImageControl* control,
                      const QString& picture) {
        const QString name = qFuzzyCompare(scale, qreal(1))
                                 ? picture + QStringLiteral(".jpg")
                                 : picture + QStringLiteral("@%1x.jpg").arg(scale);
        QImage drawing;
        QVERIFY2(drawing.load(QStringLiteral(":/pictures/") + name), qPrintable(name));
        drawing = drawing.convertToFormat(QImage::Format_RGB32);
        drawing.setDevicePixelRatio(shot.client.devicePixelRatio());
        QVERIFY(within1(drawing.width(), control->pictureSize().width() * scale));
        QVERIFY(within1(drawing.height(), control->pictureSize().height() * scale));
        const QRect place = toDevice(QRect(control->mapTo(form, QPoint()), control->size()), scale);
        const QRect covered =
            QRect(place.topLeft(), place.size().boundedTo(drawing.size()) - QSize(1, 1)) &
            shot.client.rect().adjusted(0, 0, -1, -1);
        QCOMPARE(shot.client.copy(covered), drawing.copy(covered.translated(-place.topLeft())));
    }

private slots:
    void initTestCase() {
        kit::setErrorHandler([this](const QString& message) { errors << message; });
        const QString dir = store::dataDirectory();
        QDir(dir).removeRecursively();
        support::makeWordTable(
            support::tableFile(dir),
            {{QStringLiteral("abece"), QStringLiteral("abece bir"), QStringLiteral("abece iki")}});
        windows.create(ana_form);
        windows.create(ara_form);
        windows.create(giris_form);
        windows.create(hakkinda_form);
        QCOMPARE(errors, QStringList());
        // Away from every window, so that no picture button is highlighted.
        QCursor::setPos(QGuiApplication::primaryScreen(), 0, 0);
        scale = ana_form->screen()->devicePixelRatio();
    }

    // The factor the desktop asked for reached the program whole, fractions
    // included, and the logical pixels per inch are the designed ones.
    void desktopFactor() {
        QCOMPARE(scale, expectedScale());
        if (!qEnvironmentVariableIsSet("QT_SCALE_FACTOR_ROUNDING_POLICY"))
            QCOMPARE(ana_form->screen()->logicalDotsPerInch(), 96.0);
    }

    void mainWindow() {
        whileShown(ana_form, [this](const Shot& shot) {
            checkClientArea(ana_form, shot, QSize(203, 203), QPoint(341, 326));
            for (const auto& [button, picture] : {std::pair{"Image4", "ka1"},
                                                  {"Image5", "ak1"},
                                                  {"Image6", "yardim1"},
                                                  {"Image7", "cikis1"}}) {
                checkPicture(ana_form, shot,
                             ana_form->findChild<kit::ImageControl*>(QLatin1String(button)),
                             QLatin1String(picture));
            }
        });
    }

    void searchWindow() {
        whileShown(
            ara_form,
            [this](const Shot& shot) {
                checkClientArea(ara_form, shot, QSize(337, 332), QPoint(397, 297));
                checkWindowFont(ara_form, shot, ara_form->findChild<QLineEdit*>("Edit1"));
                // The status line's text fits its panel.
                QLabel* status = ara_form->findChild<kit::StatusBar*>("StatusBar1")->panel(0);
                QCOMPARE(status->text(), QStringLiteral("Listelenen Kayıt  : 0"));
                QVERIFY(status->fontMetrics().horizontalAdvance(QStringLiteral(
                            "Listelenen Kayıt  : 10000000")) < status->contentsRect().width());
            },
            [] { ara_form->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("0 ")); });
    }

    void entryWindow() {
        whileShown(
            giris_form,
            [this](const Shot& shot) {
                checkClientArea(giris_form, shot, QSize(338, 350), QPoint(391, 287));
                checkWindowFont(giris_form, shot, giris_form->findChild<QLineEdit*>("Edit1"));
            },
            [] { giris_form->findChild<QLineEdit*>("Edit1")->setText(QStringLiteral("0 ")); });
    }

    // The about window's own rule on the logical pixels per inch: none of its
    // own where the desktop's factor takes them all to 96; its pictures keep
    // their size either way.
    void aboutWindow() {
        const std::map<int, QSize> rule = {{72, QSize(231, 120)},
                                           {96, QSize(333, 174)},
                                           {120, QSize(410, 214)},
                                           {144, QSize(512, 268)}};
        const int ppi = qRound(hakkinda_form->screen()->logicalDotsPerInch());
        QVERIFY2(rule.count(ppi), qPrintable(QStringLiteral("%1 logical ppi").arg(ppi)));
        whileShown(hakkinda_form, [&](const Shot& shot) {
            checkClientArea(hakkinda_form, shot, rule.at(ppi), QPoint(310, 258));
            auto* button = hakkinda_form->findChild<kit::ImageControl*>("Image2");
            checkPicture(hakkinda_form, shot, button,
                         button->tag() ? QStringLiteral("cik2") : QStringLiteral("cik1"));
        });
    }
};

int main(int argc, char** argv) {
    app::Application::followDesktopScale();
    app::Application application(argc, argv);
    WindowScale test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_scale.moc"
