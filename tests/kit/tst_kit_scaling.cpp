// The layout scaling rule, with the glyph height given by the test so that
// the expected rectangles are exact.
#include "ui/kit/form.h"
#include "ui/kit/scaling.h"

#include <QDebug>
#include <QTest>
#include <QWidget>
#include <array>

namespace {
// The about window's designed layout: 333 x 174 with these controls.
const std::array<const char*, 4> kNames = {"Image1", "cik1", "cik2", "Image2"};
const std::array<QRect, 4> kDesigned = {QRect(0, 0, 353, 177), QRect(128, 248, 33, 33),
                                        QRect(176, 248, 33, 33), QRect(272, 128, 57, 49)};
using Rects = std::array<QRect, 4>;
} // namespace

Q_DECLARE_METATYPE(Rects)

class ScalingTest : public QObject {
    Q_OBJECT
private slots:
    void mulDivRounds_data();
    void mulDivRounds();
    void scalesByGlyphHeight_data();
    void scalesByGlyphHeight();
};

void ScalingTest::mulDivRounds_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");
    QTest::addColumn<int>("expected");
    QTest::newRow("font at 144 ppi, half away from zero") << 11 << 144 << 96 << 17;
    QTest::newRow("negative half away from zero") << -11 << 144 << 96 << -17;
    QTest::newRow("negative denominator") << 5 << 1 << -2 << -3;
    QTest::newRow("below half rounds down") << 174 << 16 << 13 << 214;
    QTest::newRow("above half rounds up") << 333 << 16 << 13 << 410;
    QTest::newRow("no overflow in between") << 2'000'000'000 << 3 << 6 << 1'000'000'000;
}

void ScalingTest::mulDivRounds() {
    QFETCH(int, number);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    QFETCH(int, expected);
    QCOMPARE(kit::mulDiv(number, numerator, denominator), expected);
}

void ScalingTest::scalesByGlyphHeight_data() {
    QTest::addColumn<int>("pixelsPerInch");
    QTest::addColumn<int>("fontPixels"); // the converted font the rule must measure
    QTest::addColumn<int>("glyph");      // what the measure answers for it
    QTest::addColumn<QSize>("client");
    QTest::addColumn<Rects>("rects");

    const QSize designedClient(333, 174);
    QTest::newRow("96 ppi") << 96 << 11 << 13 << designedClient << kDesigned;
    // Edges are scaled, not sizes: cik1 and cik2 are 40 wide, Image2 70.
    QTest::newRow("120 ppi") << 120 << 14 << 16 << QSize(410, 214)
                             << Rects{QRect(0, 0, 434, 218), QRect(158, 305, 40, 41),
                                      QRect(217, 305, 40, 41), QRect(335, 158, 70, 60)};
    QTest::newRow("144 ppi") << 144 << 17 << 20 << QSize(512, 268)
                             << Rects{QRect(0, 0, 543, 272), QRect(197, 382, 51, 50),
                                      QRect(271, 382, 51, 50), QRect(418, 197, 88, 75)};
    // The glyph height decides, not the pixels per inch.
    QTest::newRow("120 ppi, glyph unchanged") << 120 << 14 << 13 << designedClient << kDesigned;
    QTest::newRow("96 ppi, taller glyph")
        << 96 << 11 << 14 << QSize(359, 187)
        << Rects{QRect(0, 0, 380, 191), QRect(138, 267, 35, 36), QRect(190, 267, 35, 36),
                 QRect(293, 138, 61, 53)};
}

void ScalingTest::scalesByGlyphHeight() {
    QFETCH(int, pixelsPerInch);
    QFETCH(int, fontPixels);
    QFETCH(int, glyph);
    QFETCH(QSize, client);
    QFETCH(Rects, rects);

    kit::Form form;
    form.setClientWidth(333);
    form.setClientHeight(174);
    std::array<QWidget*, 4> controls{};
    for (std::size_t i = 0; i < controls.size(); ++i) {
        controls[i] = new QWidget(&form);
        controls[i]->setGeometry(kDesigned[i]);
    }

    int measuredPixels = 0;
    kit::scaleForm(form, pixelsPerInch, [&](const QFont& font) {
        measuredPixels = font.pixelSize();
        return glyph;
    });

    QCOMPARE(measuredPixels, fontPixels);
    QCOMPARE(form.font().pixelSize(), fontPixels);
    QCOMPARE(QSize(form.clientWidth(), form.clientHeight()), client);
    for (std::size_t i = 0; i < controls.size(); ++i) {
        QString got;
        QDebug(&got) << controls[i]->geometry();
        QVERIFY2(controls[i]->geometry() == rects[i], qPrintable(kNames[i] + (" is " + got)));
    }
}

QTEST_MAIN(ScalingTest)
#include "tst_kit_scaling.moc"
