// The fixed inks of the search and entry windows (headings, mode label, the
// rule under the heading) as drawn on the window's face: exactly their own
// colours under a light palette, and readable on a dark one, whether the
// window was built under it or the palette changed later.
#include "ui/entry/giris_form.h"
#include "ui/kit/guard.h"
#include "ui/search/ara_form.h"

#include <QApplication>
#include <QStyle>
#include <QTest>
#include <cmath>
#include <memory>

namespace {

// Relative luminance and contrast ratio as accessibility guidelines define them.
double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor& a, const QColor& b) {
    const double la = luminance(a), lb = luminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QPalette lightPalette() {
    return QApplication::style()->standardPalette();
}

QPalette darkPalette() {
    QPalette p = lightPalette();
    const QList<std::pair<QPalette::ColorRole, QColor>> roles = {
        {QPalette::Window, QColor(0x35, 0x35, 0x35)}, {QPalette::WindowText, Qt::white},
        {QPalette::Base, QColor(0x2a, 0x2a, 0x2a)},   {QPalette::Text, Qt::white},
        {QPalette::Button, QColor(0x35, 0x35, 0x35)}, {QPalette::ButtonText, Qt::white},
    };
    for (const auto& [role, color] : roles)
        p.setColor(role, color);
    return p;
}

std::unique_ptr<kit::Form> makeWindow(const QString& name) {
    std::unique_ptr<kit::Form> form;
    if (name == QLatin1String("ara_form"))
        form = std::make_unique<Tara_form>();
    else
        form = std::make_unique<Tgiris_form>();
    form->created();
    // Shown, as a palette changed later reaches only windows that have been.
    form->show();
    return QTest::qWaitForWindowExposed(form.get()) ? std::move(form) : nullptr;
}

// What a control draws over the window's face: the face colour as rendered,
// and every pixel of the control that differs from it.
struct Drawn {
    QColor face;
    QList<QColor> ink;
};

Drawn drawn(kit::Form* form, const QString& control) {
    auto* w = form ? form->findChild<QWidget*>(control) : nullptr;
    if (!w)
        return {};
    Drawn out;
    out.face = form->grab(QRect(0, 0, 1, 1)).toImage().pixelColor(0, 0);
    const QImage image = form->grab(QRect(w->mapTo(form, QPoint()), w->size())).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c != out.face)
                out.ink << c;
        }
    return out;
}

} // namespace

class KitInks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Neither window finds a word table here; only their looks matter.
        kit::setErrorHandler([](const QString&) {});
    }

    void cleanup() { QApplication::setPalette(lightPalette()); }

    void inksOnTheFace_data() {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QColor>("color");   // as the window is designed
        QTest::addColumn<double>("minimum"); // contrast with the face on a dark palette

        QTest::newRow("search heading") << "ara_form"
                                        << "Label3" << QColor(0, 128, 128) << 4.5;
        QTest::newRow("search mode") << "ara_form"
                                     << "Label2" << QColor(128, 0, 0) << 4.5;
        QTest::newRow("search box label") << "ara_form"
                                          << "Label1" << QColor(0, 0, 128) << 4.5;
        QTest::newRow("search rule") << "ara_form"
                                     << "Shape1" << QColor(0, 0, 0) << 3.0;
        QTest::newRow("entry heading") << "giris_form"
                                       << "Label3" << QColor(0, 128, 128) << 4.5;
    }

    void inksOnTheFace() {
        QFETCH(QString, window);
        QFETCH(QString, control);
        QFETCH(QColor, color);
        QFETCH(double, minimum);

        auto designed = [&](kit::Form* form, const char* when) {
            const Drawn d = drawn(form, control);
            QVERIFY2(d.face == lightPalette().color(QPalette::Window),
                     qPrintable(QStringLiteral("%1: face %2").arg(when, d.face.name())));
            QVERIFY2(d.ink.contains(color),
                     qPrintable(QStringLiteral("%1: no pixel in %2").arg(when, color.name())));
        };
        auto readable = [&](kit::Form* form, const char* when) {
            const Drawn d = drawn(form, control);
            QVERIFY2(d.face == darkPalette().color(QPalette::Window),
                     qPrintable(QStringLiteral("%1: face %2").arg(when, d.face.name())));
            QVERIFY2(!d.ink.isEmpty(), when);
            QColor best = d.ink.front();
            for (const QColor& c : d.ink)
                if (contrast(c, d.face) > contrast(best, d.face))
                    best = c;
            QVERIFY2(contrast(best, d.face) >= minimum,
                     qPrintable(QStringLiteral("%1: %2 on %3, contrast %4")
                                    .arg(when, best.name(), d.face.name())
                                    .arg(contrast(best, d.face), 0, 'f', 2)));
        };

        // The palette reaches shown windows through the event loop.
        auto turn = [](const QPalette& palette) {
            QApplication::setPalette(palette);
            QCoreApplication::processEvents();
        };
        turn(lightPalette());
        auto form = makeWindow(window);
        designed(form.get(), "built light");
        turn(darkPalette());
        readable(form.get(), "turned dark");
        turn(lightPalette());
        designed(form.get(), "turned light again");
        turn(darkPalette());
        form = makeWindow(window);
        readable(form.get(), "built dark");
    }
};

QTEST_MAIN(KitInks)
#include "tst_kit_inks.moc"
