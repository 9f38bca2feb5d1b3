// The pop-up on a desktop: an X server, a window manager and a session bus
// (tests/support/xvfb-desktop.sh). The selection is set from outside with
// xclip, the command is the real sarvelik-bak, and what the window shows is
// read from its widgets and its accessible interfaces.
//
// First the command with resident instances of its own (started, reused,
// replaced when stuck); then this test is the resident instance, so that the
// window it shows can be looked at.
#include "popup/bus.h"
#include "popup/placement.h"
#include "popup/resident.h"
#include "support/wordtable.h"
#include "ui/popup/bakis_form.h"

#include <QAccessible>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

uint residentPid() {
    const auto reply = QDBusConnection::sessionBus().interface()->servicePid(popup::kService);
    return reply.isValid() ? reply.value() : 0;
}

bool processGone(uint pid) {
    return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// xclip takes the selection and keeps serving it from the background until
// another program takes it.
void setSelection(const QString& which, const QByteArray& bytes,
                  const QString& target = QStringLiteral("UTF8_STRING")) {
    QProcess xclip;
    xclip.setStandardOutputFile(QProcess::nullDevice());
    xclip.start(QStringLiteral("xclip"), {"-selection", which, "-t", target, "-i"});
    QVERIFY(xclip.waitForStarted());
    xclip.write(bytes);
    xclip.closeWriteChannel();
    QVERIFY(xclip.waitForFinished(10000));
}

// One call on the accessibility bus with gdbus, a program of its own: this
// test is the program it asks, so the events go on meanwhile.
QString atspi(const QString& address, const QString& dest, const QString& path,
              const QString& method) {
    QProcess gdbus;
    QSignalSpy finished(&gdbus, &QProcess::finished);
    gdbus.start(QStringLiteral("gdbus"),
                {"call", "--address", address, "--dest", dest, "--object-path", path, "--method",
                 "org.a11y.atspi.Accessible." + method});
    if (!finished.wait(10000))
        return QString();
    return QString::fromUtf8(gdbus.readAllStandardOutput()).trimmed();
}

struct Node {
    QString dest, path;
};

// gdbus names the type of the first path only.
QList<Node> a11yChildren(const QString& address, const Node& node) {
    static const QRegularExpression pair(
        QStringLiteral("\\('([^']+)', (?:objectpath )?'([^']+)'\\)"));
    QList<Node> out;
    auto it = pair.globalMatch(atspi(address, node.dest, node.path, "GetChildren"));
    while (it.hasNext()) {
        const auto m = it.next();
        out << Node{m.captured(1), m.captured(2)};
    }
    return out;
}

// "(<'ağaç'>,)" to ağaç; gdbus quotes with " a text that holds a '.
QString a11yText(const QString& address, const Node& node, const QString& method) {
    const QString reply = atspi(address, node.dest, node.path, method);
    const qsizetype first = reply.indexOf(QRegularExpression(QStringLiteral("['\"]")));
    if (first < 0)
        return QString();
    return reply.mid(first + 1, reply.lastIndexOf(reply[first]) - first - 1);
}

} // namespace

class PopupDesktop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void commandStartsReusesAndReplaces();
    void residentLeavesWhenUnused();
    void selectionShown();
    void onAccessibilityBus();
    void sameTextClosesAnotherReplaces();
    void anotherWindowActivatedCloses();
    void clipboardWhenNoSelection();
    void typingBoxWhenBothEmpty();
    void badSelection_data();
    void badSelection();
    void nearScreenCorner();
    void unusableTable();

private:
    int run(const QStringList& words = {}, const QString& table = {});
    Tbakis_form& window() { return resident_->window(); }
    void becomeResident();

    QTemporaryDir dir_;
    QString table_;
    std::unique_ptr<popup::Resident> resident_;
};

void PopupDesktop::initTestCase() {
    QVERIFY(QDBusConnection::sessionBus().isConnected());
    table_ = support::tableFile(dir_.path());
    support::makeWordTable(table_, {{"ağaç", "Gövdesi odun olan bitki.", "tree"},
                                    {"kitap", "Ciltli basılı eser.", "book"},
                                    {"ev", "Barınak.", "house"}});
}

void PopupDesktop::cleanupTestCase() {
    resident_.reset();
}

// The command's status. The events go on meanwhile: this test may be the
// resident instance the command calls.
int PopupDesktop::run(const QStringList& words, const QString& table) {
    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    QStringList args{"--popup", "--file", table.isEmpty() ? table_ : table};
    if (!words.isEmpty())
        args << "--" << words;
    QSignalSpy finished(&command, &QProcess::finished);
    command.start(QStringLiteral(SARVELIK_BAK), args);
    if (!finished.wait(10000)) {
        command.kill();
        command.waitForFinished();
        return -1;
    }
    return command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
}

void PopupDesktop::commandStartsReusesAndReplaces() {
    QCOMPARE(residentPid(), 0u);
    // Read through a pipe, as a caller of the command would: the instance it
    // leaves behind keeps nothing of the pipe open.
    QProcess piped;
    piped.start(QStringLiteral("sh"), {"-c", "\"$0\" --popup --file \"$1\" -- kitap | cat",
                                       QStringLiteral(SARVELIK_BAK), table_});
    QVERIFY(piped.waitForFinished(10000));
    QCOMPARE(piped.exitCode(), 0);
    // The instance the command started takes the name once it has shown.
    QTRY_VERIFY_WITH_TIMEOUT(residentPid() != 0, 10000);
    const uint first = residentPid();
    QCOMPARE(run({"ev"}), 0);
    QCOMPARE(residentPid(), first);

    // Stopped, it holds the name but answers nothing: the command starts
    // another, which takes the name over.
    ::kill(pid_t(first), SIGSTOP);
    QCOMPARE(run({"ağaç"}), 0);
    QTRY_VERIFY_WITH_TIMEOUT(residentPid() != first && residentPid() != 0, 10000);
    const uint second = residentPid();
    ::kill(pid_t(first), SIGCONT);
    // Woken, the old one finds its name gone and leaves.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(first), 10000);

    QDBusMessage quit =
        QDBusMessage::createMethodCall(popup::kService, popup::kPath, popup::kInterface, "Quit");
    QDBusConnection::sessionBus().call(quit, QDBus::Block, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(processGone(second), 10000);
    if (!processGone(second))
        ::kill(pid_t(second), SIGKILL);
    QTRY_COMPARE(residentPid(), 0u);
}

void PopupDesktop::residentLeavesWhenUnused() {
    QProcess resident;
    resident.setProcessChannelMode(QProcess::ForwardedChannels);
    resident.start(QStringLiteral(SARVELIK_BAK),
                   {"--popup", "--resident", "--idle", "1", "--file", table_, "--", "kitap"});
    QTRY_VERIFY_WITH_TIMEOUT(residentPid() == uint(resident.processId()), 10000);
    // Its window open, it stays past its idle time.
    QTest::qWait(1500);
    QCOMPARE(resident.state(), QProcess::Running);
    // The same text again closes the window; unused, the instance leaves.
    QCOMPARE(run({"kitap"}), 0);
    QVERIFY(resident.waitForFinished(10000));
    QCOMPARE(resident.exitCode(), 0);
    QTRY_COMPARE(residentPid(), 0u);
}

void PopupDesktop::becomeResident() {
    if (resident_)
        return;
    resident_ = std::make_unique<popup::Resident>(table_, 600000);
    QVERIFY(resident_->takeName());
    QCOMPARE(residentPid(), uint(QCoreApplication::applicationPid()));
}

void PopupDesktop::selectionShown() {
    becomeResident();
    setSelection("primary", "ağacını");
    QSignalSpy shown(resident_.get(), &popup::Resident::Shown);
    QCOMPARE(run(), 0);
    QTRY_VERIFY(window().isVisible());
    QTRY_VERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().at(0).toString(), QString("ağacını"));
    QCOMPARE(window().shownInput(), QString("ağacını"));
    QVERIFY(!window().entries().isEmpty());
    QAccessibleInterface* entry = QAccessible::queryAccessibleInterface(window().entries().first());
    QCOMPARE(entry->text(QAccessible::Name), QString("ağaç"));
    QVERIFY(entry->text(QAccessible::Description).contains("ağacını → ağaç"));
    QVERIFY(entry->text(QAccessible::Description).contains("Gövdesi odun olan bitki."));

    // The window has the focus, so Escape reaches it and closes it.
    QTRY_VERIFY(window().isActiveWindow());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!window().isVisible());
}

// What a screen reader sees, asked on the accessibility bus as one would:
// the window by its name among the desktop's applications, and in it the
// entry named by its headword and described by its meanings.
void PopupDesktop::onAccessibilityBus() {
    becomeResident();
    QCOMPARE(run({"ağacını"}), 0);
    QTRY_VERIFY(window().isVisible());
    const QDBusMessage bus = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                       "GetAddress"),
        QDBus::Block, 10000);
    const QString address = bus.arguments().value(0).toString();
    QVERIFY2(!address.isEmpty(), qPrintable(bus.errorMessage()));

    Node popup;
    const Node desktop{"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"};
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const Node& app : a11yChildren(address, desktop))
                for (const Node& w : a11yChildren(address, app))
                    if (a11yText(address, w, "GetName") == "Sarvelik Hızlı Bakış") {
                        popup = w;
                        return true;
                    }
            return false;
        }(),
        10000);
    bool found = false;
    QList<Node> todo{popup};
    for (int seen = 0; !todo.isEmpty() && seen < 200 && !found; ++seen) {
        const Node node = todo.takeFirst();
        if (a11yText(address, node, "GetName") == "ağaç") {
            QVERIFY(a11yText(address, node, "GetDescription").contains("Gövdesi odun olan bitki."));
            found = true;
        }
        todo << a11yChildren(address, node);
    }
    QVERIFY(found);
    window().close();
}

void PopupDesktop::sameTextClosesAnotherReplaces() {
    becomeResident();
    QCOMPARE(run({"kitap"}), 0);
    QTRY_VERIFY(window().isVisible());
    QCOMPARE(window().entries().first()->accessibleName(), QString("kitap"));
    QCOMPARE(run({"ev"}), 0);
    QTRY_COMPARE(window().shownInput(), QString("ev"));
    QVERIFY(window().isVisible());
    QCOMPARE(window().entries().first()->accessibleName(), QString("ev"));
    QCOMPARE(run({"ev"}), 0);
    QTRY_VERIFY(!window().isVisible());
}

// What a click on another window does: the window manager activates it.
void PopupDesktop::anotherWindowActivatedCloses() {
    becomeResident();
    QCOMPARE(run({"kitap"}), 0);
    QTRY_VERIFY(window().isActiveWindow());
    QWidget other;
    other.setGeometry(20, 20, 200, 100);
    other.show();
    other.activateWindow();
    QTRY_VERIFY(other.isActiveWindow());
    QTRY_VERIFY(!window().isVisible());
}

void PopupDesktop::clipboardWhenNoSelection() {
    becomeResident();
    setSelection("primary", "");
    setSelection("clipboard", "kitap");
    QCOMPARE(run(), 0);
    QTRY_VERIFY(window().isVisible());
    QCOMPARE(window().shownInput(), QString("kitap"));
    window().close();
}

void PopupDesktop::typingBoxWhenBothEmpty() {
    becomeResident();
    setSelection("primary", "");
    setSelection("clipboard", "");
    QCOMPARE(run(), 0);
    QTRY_VERIFY(window().isVisible());
    QVERIFY(window().askingForText());
    auto* edit = window().findChild<QLineEdit*>("Edit1");
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, "ev");
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(window().shownInput(), QString("ev"));
    QCOMPARE(window().entries().first()->accessibleName(), QString("ev"));
    window().close();
}

void PopupDesktop::badSelection_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("message");
    QTest::newRow("a megabyte") << QByteArray(1 << 20, 'a') << "UTF8_STRING"
                                << "Seçili metin aranamayacak kadar uzun";
    // Qt's X11 clipboard decodes UTF8_STRING itself: the bytes that are
    // not UTF-8 arrive replaced.
    QTest::newRow("not UTF-8") << QByteArray("a\xf0\x28\x8c\xbc") << "UTF8_STRING"
                               << "Seçili metin okunabilir bir yazı değil.";
    QTest::newRow("binary, offered as text") << QByteArray("\x7f"
                                                           "ELF\x02\x01\x01\0\0\0",
                                                           10)
                                             << "UTF8_STRING"
                                             << "Seçili metin okunabilir bir yazı değil.";
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n") << "image/png"
                               << "Seçili olan bir yazı değil.";
}

void PopupDesktop::badSelection() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, target);
    QFETCH(QString, message);
    becomeResident();
    setSelection("primary", bytes, target);
    QCOMPARE(run(), 0);
    QTRY_VERIFY(window().isVisible());
    const QString shown = window().findChild<QLabel*>("Label2")->text();
    QVERIFY2(shown.startsWith(message), qPrintable(shown));
    QVERIFY(window().entries().isEmpty());
    window().close();
}

void PopupDesktop::nearScreenCorner() {
    becomeResident();
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    const QPoint corner = available.bottomRight() - QPoint(2, 2);
    QCursor::setPos(screen, corner);
    QTRY_COMPARE(QCursor::pos(), corner);
    QCOMPARE(run({"ağaç"}), 0);
    QTRY_VERIFY(window().isVisible());
    const QRect frame = window().frameGeometry();
    QVERIFY2(available.contains(frame), qPrintable(QString("%1,%2 %3x%4")
                                                       .arg(frame.x())
                                                       .arg(frame.y())
                                                       .arg(frame.width())
                                                       .arg(frame.height())));
    // Above and to the left of the pointer, beside it.
    QVERIFY(frame.right() < corner.x() && frame.bottom() < corner.y());
    QVERIFY(corner.x() - frame.right() <= 2 * popup::kPointerGap);
    QVERIFY(corner.y() - frame.bottom() <= 2 * popup::kPointerGap);
    window().close();
}

// A file that is no word table: the command says so and fails, the window
// says so, and the next pop-up on the good table works again.
void PopupDesktop::unusableTable() {
    becomeResident();
    const QString bad = dir_.filePath("bozuk.DB");
    QFile file(bad);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    QCOMPARE(run({"kitap"}, bad), 2);
    QTRY_VERIFY(window().isVisible());
    QVERIFY(window().findChild<QLabel*>("Label2")->text().startsWith("Sözlük kullanılamıyor:"));
    QCOMPARE(run({"kitap"}), 0);
    QTRY_COMPARE(window().shownInput(), QString("kitap"));
    QCOMPARE(window().entries().first()->accessibleName(), QString("kitap"));
    window().close();
}

QTEST_MAIN(PopupDesktop)
#include "tst_popup_desktop.moc"
