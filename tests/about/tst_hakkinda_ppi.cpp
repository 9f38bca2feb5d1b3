// The about window on screens of 96, 120 and 144 logical pixels per inch
// (CTest runs this once per screen, with Qt's scaling turned off so that
// they reach the window's rule whole), with the real stand-in font: the
// layout must be the designed one at 96 and scaled by the glyph heights 16
// and 20 above it.
#include "ui/about/hakkinda_form.h"
#include "ui/kit/imagecontrol.h"
#include "ui/kit/scaling.h"

#include <QTest>
#include <array>
#include <map>

class AboutWindowPpiTest : public QObject {
    Q_OBJECT
private slots:
    void layoutFollowsScreen();
};

void AboutWindowPpiTest::layoutFollowsScreen() {
    struct Layout {
        QSize client;
        std::array<QRect, 4> rects; // Image1, cik1, cik2, Image2
    };
    const std::map<int, Layout> expected = {
        {96,
         {QSize(333, 174),
          {QRect(0, 0, 353, 177), QRect(128, 248, 33, 33), QRect(176, 248, 33, 33),
           QRect(272, 128, 57, 49)}}},
        {120,
         {QSize(410, 214),
          {QRect(0, 0, 434, 218), QRect(158, 305, 40, 41), QRect(217, 305, 40, 41),
           QRect(335, 158, 70, 60)}}},
        {144,
         {QSize(512, 268),
          {QRect(0, 0, 543, 272), QRect(197, 382, 51, 50), QRect(271, 382, 51, 50),
           QRect(418, 197, 88, 75)}}},
    };

    Thakkinda_form form;
    form.created();
    const int ppi = kit::screenPixelsPerInch(form);
    const auto row = expected.find(ppi);
    QVERIFY2(row != expected.end(), qPrintable(QStringLiteral("screen at %1 ppi").arg(ppi)));

    QCOMPARE(form.size(), row->second.client);
    const char* names[] = {"Image1", "cik1", "cik2", "Image2"};
    for (int i = 0; i < 4; ++i) {
        auto* control = form.findChild<kit::ImageControl*>(QLatin1String(names[i]));
        QVERIFY(control);
        QCOMPARE(control->geometry(), row->second.rects[i]);
    }
    // Pictures keep their pixel size.
    QCOMPARE(form.findChild<kit::ImageControl*>("Image2")->pictureSize(), QSize(49, 45));
}

QTEST_MAIN(AboutWindowPpiTest)
#include "tst_hakkinda_ppi.moc"
