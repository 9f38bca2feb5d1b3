// The pop-up's parts on their own: where it goes beside the pointer, which
// texts from outside are looked up, and the window's entries, keys and what
// a screen reader is given.
#include "popup/page.h"
#include "popup/placement.h"
#include "popup/text.h"
#include "ui/popup/bakis_form.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>
#include <cmath>

// Checks the pop-up in three layers: pure functions that place the window and vet outside text,
// pageFor turning a lookup result into a page, and the window showing a page. The slots share no
// state: each one that needs a window builds its own and hands it a page before showing it. QTest
// runs a slot once per row of the function of the same name ending in _data, which is how
// placement and untrustedText get their cases. The window slots use ready-made pages, so the
// wording made by pageFor is checked separately from how it is drawn.
class PopupParts : public QObject {
    Q_OBJECT
private slots:
    void placement_data();
    void placement();
    void untrustedText_data();
    void untrustedText();
    void pageOfResult();
    void entriesAndReader();
    void keys();
    void typingBox();
    void longTextScrolls();
    void darkPalette();
};

// Each row gives the pointer, the window size and the expected top left corner. The expected gap
// is 12 pixels on both axes, so a pointer at (100, 100) gives (112, 112).
void PopupParts::placement_data() {
    QTest::addColumn<QPoint>("pointer");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("expected");
    // A screen of 1280 × 800 with a panel of 30 at the top.
    QTest::newRow("room below right") << QPoint(100, 100) << QSize(300, 200) << QPoint(112, 112);
    // Neither side has room, so the window goes left of and above the pointer: 1279 - 12 - 300 =
    // 967 and 799 - 12 - 200 = 587.
    QTest::newRow("bottom right corner")
        << QPoint(1279, 799) << QSize(300, 200) << QPoint(967, 587);
    // The axes are settled apart: 1200 + 12 + 300 passes 1280, so x becomes 1200 - 12 - 300 = 888,
    // while y keeps its usual 100 + 12.
    QTest::newRow("right edge only") << QPoint(1200, 100) << QSize(300, 200) << QPoint(888, 112);
    // y would be 0 + 12 = 12, which lies under the panel, so it is pushed down to 30.
    QTest::newRow("under the panel") << QPoint(5, 0) << QSize(300, 200) << QPoint(17, 30);
    QTest::newRow("top left corner") << QPoint(0, 30) << QSize(300, 200) << QPoint(12, 42);
    // 412 + 700 runs past the bottom and 400 - 12 - 700 is above the top, so y falls back to the
    // top of the free area.
    QTest::newRow("taller than the room either side")
        << QPoint(600, 400) << QSize(300, 700) << QPoint(612, 30);
    // A window that cannot fit keeps its top left corner at that of the free area, so its
    // beginning stays in sight.
    QTest::newRow("larger than the screen")
        << QPoint(600, 400) << QSize(2000, 900) << QPoint(0, 30);
}

void PopupParts::placement() {
    QFETCH(QPoint, pointer);
    QFETCH(QSize, size);
    QFETCH(QPoint, expected);
    // The free area starts at y = 30 and is 770 high, so its last row is 799. Changing it means
    // working out the expected corners again.
    const QRect available(0, 30, 1280, 770);
    const QPoint at = popup::placeNear(pointer, size, available);
    QCOMPARE(at, expected);
    // Containment can only be asked of a window that fits; the 2000 × 900 row is left out here and
    // checked by its corner alone.
    if (size.width() <= available.width() && size.height() <= available.height())
        QVERIFY(available.contains(QRect(at, size)));
}

// Each row pairs raw bytes with the text to look up and the start of the problem line. Rejected
// input has an empty text and a problem; accepted input has a text and an empty problem.
void PopupParts::untrustedText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("problem"); // the start of the line shown
    QTest::newRow("a word") << QByteArray("ağacını") << "ağacını"
                            << "";
    // Outer blanks are dropped and an inner run of newline and tab becomes one blank.
    QTest::newRow("blanks and lines between words")
        << QByteArray("  kitap\n\tokumak \r\n") << "kitap okumak"
        << "";
    // 1 << 20 is 1048576, the count the message has to quote.
    QTest::newRow("a megabyte") << QByteArray(1 << 20, 'a') << ""
                                << "Seçili metin aranamayacak kadar uzun (1048576 karakter)";
    // The limit itself is still accepted. The next row, one longer, quotes 201 characters, so
    // these rows hold only while kLongestText is 200.
    QTest::newRow("longest looked up")
        << QByteArray(popup::kLongestText, 'a') << QString(popup::kLongestText, 'a') << "";
    QTest::newRow("one character too many")
        << QByteArray(popup::kLongestText + 1, 'a') << ""
        << "Seçili metin aranamayacak kadar uzun (201 karakter)";
    // Here f0 opens a multi-byte sequence and 28 cannot continue one, so decoding fails.
    QTest::newRow("not UTF-8") << QByteArray("a\xf0\x28\x8c\xbc") << ""
                               << "Seçili metin UTF-8 değil";
    // The literal is split because a hex escape takes in every hex digit that follows, and the
    // letter a is one.
    QTest::newRow("Latin-5 bytes") << QByteArray("a\xf0"
                                                 "a\xfe")
                                   << ""
                                   << "Seçili metin UTF-8 değil";
    // Split for the same reason, as E is a hex digit too. The length of 9 is given because the
    // bytes contain zeros, at which a plain C string would end.
    QTest::newRow("binary") << QByteArray("\x7f"
                                          "ELF\x02\x01\x01\0\0",
                                          9)
                            << ""
                            << "Seçili metin okunabilir bir yazı değil.";
    QTest::newRow("escape sequence") << QByteArray("kitap\x1b[2J") << ""
                                     << "Seçili metin okunabilir bir yazı değil.";
    // These three bytes are valid UTF-8 for U+FFFD, so the row expects the unreadable-text message
    // and not the UTF-8 one.
    QTest::newRow("replacement character as sent") << QByteArray("kit\xef\xbf\xbd") << ""
                                                   << "Seçili metin okunabilir bir yazı değil.";
}

// Runs the bytes through takeUtf8 and then, unless they were refused as not UTF-8, the decoded
// string through checkText, which must give the same text.
void PopupParts::untrustedText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, problem);
    const popup::Taken taken = popup::takeUtf8(bytes);
    QCOMPARE(taken.text, text);
    // An empty expectation needs a check of its own, since startsWith is true of every string when
    // given an empty one.
    if (problem.isEmpty())
        QVERIFY2(taken.problem.isEmpty(), qPrintable(taken.problem));
    else
        QVERIFY2(taken.problem.startsWith(problem), qPrintable(taken.problem));
    // Already decoded, as a clipboard owner that offers no UTF-8 gives it.
    if (!taken.problem.contains("UTF-8"))
        QCOMPARE(popup::checkText(QString::fromUtf8(bytes)).text, text);
}

// What each entry says of how it was found, and the line above them.
void PopupParts::pageOfResult() {
    using lookup::How;
    // One entry for each of three ways of being found, so that the wording of each can be told
    // apart below.
    lookup::Result found{"agacini",
                         {{"ağaç", How::Ascii, "agacini → ağaç", "tree", ""},
                          {"ağa", How::Form, "ağacını → ağa", "", ""},
                          {"ağaç", How::Exact, "ağaç", "", ""}}};
    popup::Page page = popup::pageFor(found);
    QCOMPARE(page.input, QString("agacini"));
    QVERIFY(page.message.isEmpty());
    QCOMPARE(page.rows.size(), 3);
    // Ascii keeps the trail and adds a note on Turkish letters, Form shows the trail alone, and
    // Exact says nothing because the word was found as typed.
    QCOMPARE(page.rows[0].how, QString("agacini → ağaç, Türkçe harflerle"));
    QCOMPARE(page.rows[1].how, QString("ağacını → ağa"));
    QCOMPARE(page.rows[2].how, QString());

    // For a suggestion the trail gives way to the single word "öneri", and the line above the
    // entries says the input itself was not found.
    lookup::Result suggested{"ağcı", {{"ağaç", How::Suggestion, "ağaç", "", ""}}};
    page = popup::pageFor(suggested);
    QCOMPARE(page.message, QString("“ağcı” bulunamadı. Yakın sözcükler:"));
    QCOMPARE(page.rows[0].how, QString("öneri"));

    page = popup::pageFor(lookup::Result{"qqq", {}});
    QCOMPARE(page.message, QString("“qqq” sözlükte bulunamadı."));
    QVERIFY(page.rows.isEmpty());

    // 1090 entries are cut to kMostEntries, while the message still counts them all. Its text
    // spells out 20, so it changes with that constant.
    lookup::Result many{"ka", {}};
    for (int i = 0; i < 1090; ++i)
        many.entries << lookup::Entry{"ka", How::Exact, "ka", QString::number(i), ""};
    page = popup::pageFor(many);
    QCOMPARE(page.rows.size(), popup::kMostEntries);
    QCOMPARE(page.message, QString("1090 girişin ilk 20 tanesi gösteriliyor."));
}

// The first row has all four fields filled and the second lacks the last, so joining the fields is
// tested with and without a gap.
static popup::Page twoEntries() {
    return {"ağacını",
            "",
            {{"ağaç", "ağacını → ağaç", "Gövdesi odun olan bitki.", "tree"},
             {"ağa", "öneri", "Büyük, önde gelen kimse.", ""}}};
}

void PopupParts::entriesAndReader() {
    Tbakis_form w;
    w.showPage(twoEntries());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), QString("Sarvelik Hızlı Bakış"));
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(w.windowType(), Qt::Dialog); // not Qt::Popup, which the bus leaves out
    QCOMPARE(w.findChild<QLabel*>("Label1")->text(), QString("ağacını"));
    QCOMPARE(w.entries().size(), 2);
    QLabel* first = w.entries().first();
    QVERIFY(first->text().contains("<b>ağaç</b>"));
    // The first entry has the focus as soon as the window is up, without a key being pressed.
    QVERIFY(first->hasFocus());

    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(first);
    QVERIFY(entry);
    QCOMPARE(entry->text(QAccessible::Name), QString("ağaç"));
    // The fields are joined with a full stop and a blank. The meaning already ends in a full stop,
    // hence the two before "tree".
    QCOMPARE(entry->text(QAccessible::Description),
             QString("ağacını → ağaç. Gövdesi odun olan bitki.. tree"));
    QVERIFY(entry->state().focusable);
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&w);
    QCOMPARE(window->text(QAccessible::Name), QString("Sarvelik Hızlı Bakış"));

    // A headword or meaning is shown as text, never as markup.
    w.showPage({"<b>", "", {{"<i>x</i>", "", "a & b", ""}}});
    // One entry where there were two: a new page replaces the old one and is not added to it.
    QCOMPARE(w.entries().size(), 1);
    QVERIFY(w.entries().first()->text().contains("&lt;i&gt;x&lt;/i&gt;"));
    QVERIFY(w.entries().first()->text().contains("a &amp; b"));

    // Nothing found: one line, no entries.
    w.showPage({"xyz", "“xyz” sözlükte bulunamadı.", {}});
    QVERIFY(w.entries().isEmpty());
    QVERIFY(w.findChild<QLabel*>("Label2")->isVisible());
    // isVisible is also false for children of a hidden window, so this check means something only
    // because the window is still shown.
    QVERIFY(!w.findChild<QScrollArea*>("ScrollBox1")->isVisible());
}

// Keys go straight to the entry labels. The window must be active first, because hasFocus is false
// for widgets of an inactive window.
void PopupParts::keys() {
    Tbakis_form w;
    w.showPage(twoEntries());
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QLabel* first = w.entries().at(0);
    QLabel* second = w.entries().at(1);
    QTest::keyClick(first, Qt::Key_Down);
    QVERIFY(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Down); // stays on the last
    QVERIFY(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Up);
    QVERIFY(first->hasFocus());
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(second->hasFocus());
    QTest::keyClick(second, Qt::Key_C, Qt::ControlModifier);
    // The headword stands on its own line, then the filled fields joined as for the screen reader.
    // The empty fourth field leaves no trailing separator.
    QCOMPARE(QApplication::clipboard()->text(), QString("ağa\nöneri. Büyük, önde gelen kimse."));
    QTest::keyClick(second, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
}

void PopupParts::typingBox() {
    Tbakis_form w;
    // Set up before the window is used, so a signal sent by showPage or askForText would be
    // counted too.
    QSignalSpy typed(&w, &Tbakis_form::textTyped);
    w.showPage(twoEntries());
    // Asking for text takes the two entries just shown off the window; a later showPage ends the
    // asking again.
    w.askForText("Seçili bir yazı yok.");
    w.show();
    auto* edit = w.findChild<QLineEdit*>("Edit1");
    QVERIFY(w.askingForText());
    QVERIFY(edit->isVisible());
    QVERIFY(w.entries().isEmpty());
    QTest::keyClick(edit, Qt::Key_Return); // nothing typed, nothing looked up
    QCOMPARE(typed.size(), 0);
    QTest::keyClicks(edit, " kitap ");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(typed.size(), 1);
    // The blanks typed around the word are gone from the signal's argument.
    QCOMPARE(typed.at(0).at(0).toString(), QString("kitap"));
    w.showPage(twoEntries());
    QVERIFY(!w.askingForText());
}

// Thirty rows of 240 characters of meaning each are more than the window may grow to hold. They
// are put into the page directly, so the cap in pageFor plays no part.
void PopupParts::longTextScrolls() {
    Tbakis_form w;
    popup::Page page{"su", "", {}};
    for (int i = 0; i < 30; ++i)
        page.rows << popup::Row{QString("su %1").arg(i), "", QString("anlam ").repeated(40), ""};
    w.showPage(page);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QVERIFY(w.height() <= w.maximumHeight());
    auto* scroll = w.findChild<QScrollArea*>("ScrollBox1");
    // A maximum above 0 means the content is taller than the part in view.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // Moving down the entries brings the focused one into view.
    for (int i = 0; i < 29; ++i)
        QTest::keyClick(w.focusWidget(), Qt::Key_Down);
    // From the first of thirty entries, 29 presses reach the last. The focused widget is asked for
    // afresh before each press, as the focus moves.
    QVERIFY(w.entries().last()->hasFocus());
    QCOMPARE(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
}

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
// result runs from 0 for black to 1 for white.
static double luminance(const QColor& c) {
    auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// Every text of the window in the palette's own colours: under a dark
// palette what is drawn is light on dark, as readable as on a light one.
void PopupParts::darkPalette() {
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x24));
    dark.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    dark.setColor(QPalette::Base, QColor(0x18, 0x18, 0x1c));
    dark.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    const QPalette before = QApplication::palette();
    // Set before the window is built, so that it takes its colours from the dark palette from the
    // start.
    QApplication::setPalette(dark);
    Tbakis_form w;
    w.showPage(twoEntries());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage shot = w.grab().toImage();
    // Put back before the checks below, since a failing one leaves the method at once and later
    // slots would inherit the dark palette.
    QApplication::setPalette(before);
    // The window's face is dark, and the pixels of the first entry's text
    // are light: its ink stands 4.5:1 or more against the face.
    QLabel* entry = w.entries().first();
    const QRect area(entry->mapTo(&w, QPoint(0, 0)), entry->size());
    // Sampled two pixels up and left of the entry, outside its rectangle, so no letter is hit.
    const double face = luminance(shot.pixelColor(area.topLeft() - QPoint(2, 2)));
    double lightest = 0;
    // Letter edges are blended with the face, so the lightest pixel stands for the ink. The
    // grabbed image is in device pixels, hence the scaling of the coordinates.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            lightest = std::max(lightest, luminance(shot.pixelColor(x * shot.devicePixelRatio(),
                                                                    y * shot.devicePixelRatio())));
    QVERIFY(face < 0.05);
    // The 0.05 on both sides belongs to the WCAG contrast ratio. A face of 0x20, 0x20, 0x24 has a
    // luminance near 0.015, so the ink must reach about 0.24; 0xe8 grey has about 0.81, a ratio
    // near 13.
    QVERIFY2((lightest + 0.05) / (face + 0.05) >= 4.5, qPrintable(QString::number(lightest)));
}

QTEST_MAIN(PopupParts)
#include "tst_popup_parts.moc"
