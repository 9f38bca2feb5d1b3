// The frame: the error box, the order of start-up and end, ending while a
// window is shown modally, the end of the desktop session and the signals to
// end, and the last-chance catch of the application.
#include "../kit/kit_data_fixture.h"
#include "app/application.h"
#include "app/errorbox.h"
#include "app/sessionend.h"
#include "app/windowset.h"
#include "ui/kit/commandtable.h"
#include "ui/kit/guard.h"
#include "ui/kit/imagecontrol.h"

#include <QAbstractButton>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSessionManager>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <functional>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// What a modal box showed when the closer found it.
struct SeenBox {
    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    bool mainVisible = false;
};

// A window that notes its life in a shared log.
class Probe : public kit::Form {
public:
    Probe(QStringList& log, const QString& name, const char* failure = nullptr)
        : log_(log), name_(name) {
        setClientWidth(100);
        setClientHeight(80);
        log_ << name + " built";
        if (failure)
            OnCreate = [this, failure] {
                log_ << name_ + " create";
                throw std::runtime_error(failure);
            };
    }
    ~Probe() override { log_ << name_ + " destroyed"; }

private:
    QStringList& log_;
    QString name_;
};

} // namespace

class FrameTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void errorBoxText_data();
    void errorBoxText();
    void errorBoxLooksAndBlocks();
    void abortShowsNothing();
    void startUpAndEndOrder();
    void endingWhileAWindowIsShownModally();
    void sessionCommitRequest();
    void sessionCommitRefusedWithUser();
    void endSignals_data();
    void endSignals();
    void escapedErrorIsCaughtLast();

private:
    QTimer boxCloser;
    std::function<void()> whileBoxShows;
    QList<SeenBox> boxes;
    QStringList log;
};

void FrameTest::init() {
    boxes.clear();
    log.clear();
    kit::setErrorHandler(app::showErrorBox);
    boxCloser.setInterval(20);
    connect(&boxCloser, &QTimer::timeout, this, [this] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        kit::Form* main = kit::Form::mainForm();
        boxes.append({box->windowTitle(), box->text(), box->icon(), box->standardButtons(),
                      main && main->isVisible()});
        log << QStringLiteral("box: ") + box->text();
        if (whileBoxShows)
            whileBoxShows();
        box->close();
    });
    boxCloser.start();
}

void FrameTest::cleanup() {
    whileBoxShows = nullptr;
    boxCloser.stop();
    boxCloser.disconnect();
}

void FrameTest::errorBoxText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("letter") << "abc"
                            << "abc.";
    QTest::newRow("full stop") << "abc."
                               << "abc.";
    QTest::newRow("exclamation mark") << "abc!"
                                      << "abc!";
    QTest::newRow("parenthesis") << "x)"
                                 << "x)";
    QTest::newRow("Turkish letter") << "ş"
                                    << "ş.";
    QTest::newRow("digit") << "Engine error $2501"
                           << "Engine error $2501.";
    QTest::newRow("line break") << "Table1\n"
                                << "Table1\n";
    QTest::newRow("empty") << ""
                           << "";
}

void FrameTest::errorBoxText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(app::errorBoxText(message), shown);
}

// Reached through a handler's guard like any error; the windows take no
// clicks and no keys while the box shows.
void FrameTest::errorBoxLooksAndBlocks() {
    kit::Form form;
    form.setClientWidth(100);
    form.setClientHeight(80);
    auto* button = new kit::ImageControl(&form);
    button->setGeometry(10, 10, 40, 30);
    int clicks = 0, keys = 0;
    connect(button, &kit::ImageControl::clicked, this, [&] { ++clicks; });
    new kit::CommandTable(&form, {{"menu1", "Menü", false, {{"c", "C", 119, [&] { ++keys; }}}}});
    form.created();
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto clickAndPress = [&] {
        QTest::mouseClick(form.windowHandle(), Qt::LeftButton, {}, QPoint(20, 20));
        QTest::keyClick(&form, Qt::Key_F8);
    };

    whileBoxShows = clickAndPress;
    kit::guard([] { throw std::runtime_error("Table1: Tablo açılamadı"); });
    QCOMPARE(boxes.size(), 1);
    QCOMPARE(boxes[0].title, QStringLiteral("Sarvelik"));
    QCOMPARE(boxes[0].text, QStringLiteral("Table1: Tablo açılamadı."));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(clicks, 0);
    QCOMPARE(keys, 0);

    QVERIFY(QTest::qWaitForWindowActive(&form));
    clickAndPress();
    QCOMPARE(clicks, 1);
    QCOMPARE(keys, 1);
}

void FrameTest::abortShowsNothing() {
    kit::guard([] { throw kit::Abort(); });
    QTest::qWait(100); // a box would be found and noted by now
    QCOMPARE(boxes.size(), 0);
}

// Built in order; a failing creation handler shows its box at once and the
// rest are built; the main window shows after them; the end steps run
// before the windows are destroyed, the last built first.
void FrameTest::startUpAndEndOrder() {
    Probe *main = nullptr, *search = nullptr, *entry = nullptr, *about = nullptr;
    {
        app::WindowSet windows;
        windows.build([&] { return main = new Probe(log, "main"); }, [&] { main = nullptr; });
        windows.build([&] { return search = new Probe(log, "search", "Query1 failed"); },
                      [&] { search = nullptr; });
        windows.build([&] { return entry = new Probe(log, "entry", "Table1 failed"); },
                      [&] { entry = nullptr; });
        windows.build([&] { return about = new Probe(log, "about"); }, [&] { about = nullptr; });
        QCOMPARE(windows.mainForm(), main);
        QCOMPARE(kit::Form::mainForm(), main);
        QVERIFY(main->testAttribute(Qt::WA_WState_Created));
        QVERIFY(!search->isVisible() && !entry->isVisible() && !about->isVisible());

        QTimer::singleShot(50, this, [&] {
            log << (main->isVisible() ? "main shown" : "main hidden");
            main->close();
        });
        QCOMPARE(windows.run(), 0);
        windows.atEnd([&] { log << (about ? "end step, windows alive" : "end step too late"); });
        windows.atEnd([] { throw std::runtime_error("Table1: post failed"); });
        windows.end();
    }
    QCOMPARE(log, (QStringList{"main built", "search built", "search create", "box: Query1 failed.",
                               "entry built", "entry create", "box: Table1 failed.", "about built",
                               "main shown", "end step, windows alive", "box: Table1: post failed.",
                               "about destroyed", "entry destroyed", "search destroyed",
                               "main destroyed"}));
    QVERIFY(!boxes[0].mainVisible && !boxes[1].mainVisible);
    QVERIFY(!main && !search && !entry && !about);
}

// A request to end the program ends a modal showing as cancelled first.
void FrameTest::endingWhileAWindowIsShownModally() {
    app::WindowSet windows;
    Probe* dialog = nullptr;
    windows.build([&] { return new Probe(log, "main"); });
    windows.build([&] { return dialog = new Probe(log, "dialog"); });
    int result = -1;
    QTimer::singleShot(0, this, [&] {
        QTimer::singleShot(50, qApp, &QCoreApplication::quit);
        kit::guard([&] { result = dialog->showModal(); });
        log << "modal ended";
    });
    QTimer stuck; // keeps a failure from hanging the test
    connect(&stuck, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    stuck.start(20000);
    QCOMPARE(windows.run(), 0);
    QCOMPARE(result, int(kit::Form::mrCancel));
    QVERIFY(!dialog->isVisible());
    QVERIFY(log.contains("modal ended"));
    windows.end();
}

// The commit request as the platform's session manager sends it posts the
// change. Refused without leave to interact (this platform gives none):
// nothing is shown and the record is not let go, in case the session goes on.
void FrameTest::sessionCommitRequest() {
    auto* manager = qApp->findChild<QSessionManager*>();
    QVERIFY(manager);
    QVERIFY(!manager->allowsInteraction());
    QString refusal;
    int posts = 0, drops = 0;
    app::SessionEnd end(
        [&] {
            ++posts;
            return refusal;
        },
        [&] { ++drops; });
    end.install(*qApp);
    emit qApp->commitDataRequest(*manager);
    QCOMPARE(posts, 1);
    refusal = QStringLiteral("A word needs a headword");
    emit qApp->commitDataRequest(*manager);
    QCOMPARE(posts, 2);
    QCOMPARE(drops, 0);
    QTest::qWait(100); // a box would be found and noted by now
    QCOMPARE(boxes.size(), 0);
}

// With leave to interact, a refusal is shown in the error box and the
// log-out is cancelled; a post that goes through asks for nothing.
void FrameTest::sessionCommitRefusedWithUser() {
    QString refusal = QStringLiteral("A word needs a headword");
    app::SessionEnd end([&] { return refusal; }, [&] { log << "drop"; });
    // Inside the event loop, as the session manager's request comes.
    auto commit = [&] {
        QTimer::singleShot(0, this, [&] {
            end.commit(
                [&] {
                    log << "asked";
                    return true;
                },
                [&] { log << "release"; }, [&] { log << "cancel"; });
            QCoreApplication::exit(0);
        });
        QCoreApplication::exec();
    };
    commit();
    QCOMPARE(
        log,
        (QStringList{"asked", "box: " + app::errorBoxText(app::SessionEnd::refusedBoxText(refusal)),
                     "release", "cancel"}));
    QCOMPARE(boxes[0].icon, QMessageBox::Critical);
    QVERIFY(boxes[0].text.startsWith(refusal + "\n"));
    log.clear();
    refusal.clear();
    commit();
    QCOMPARE(log, QStringList());
}

void FrameTest::endSignals_data() {
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("written");
    QTest::newRow("SIGTERM posts the change") << SIGTERM << "meaning" << true;
    QTest::newRow("SIGHUP posts the change") << SIGHUP << "meaning" << true;
    QTest::newRow("SIGTERM, post refused") << SIGTERM << "headword" << false;
    QTest::newRow("SIGHUP, post refused") << SIGHUP << "headword" << false;
}

// The program, holding a changed record in the entry window shown modally,
// gets a signal: it posts the change and ends normally. A refused post
// writes nothing and leaves one line on standard error.
void FrameTest::endSignals() {
    QFETCH(int, signal);
    QFETCH(QString, change);
    QFETCH(bool, written);
    // The program finds its table beside itself.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString program = dir.filePath("sarvelik");
    QVERIFY(QFile::copy(QStringLiteral(SARVELIK_END_DRIVER), program));
    datafix::makeTable(dir.filePath("Data"), {{"armut", "meyve", ""}, {"elma", "meyve", ""}});

    QProcess child;
    child.start(program, {change});
    QVERIFY(child.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return child.canReadLine(); }, 30000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("ready"));
    ::kill(pid_t(child.processId()), signal);
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    const QStringList complaints = QString::fromUtf8(child.readAllStandardError())
                                       .split('\n')
                                       .filter(QStringLiteral("yazılamadı"));

    sqlite3* db = nullptr;
    QCOMPARE(sqlite3_open_v2(datafix::tableFile(dir.filePath("Data")).toUtf8().constData(), &db,
                             SQLITE_OPEN_READONLY, nullptr),
             SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT Kelime || '|' || Anlam1 FROM lekvor_tablo ORDER BY rowid", -1,
                       &st, nullptr);
    QStringList rows;
    while (sqlite3_step(st) == SQLITE_ROW)
        rows << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close_v2(db);

    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[1], QStringLiteral("elma|meyve"));
    if (written) {
        QVERIFY2(rows[0].startsWith("armut|") && rows[0].contains("ş") && rows[0].contains("meyve"),
                 qPrintable(rows[0]));
        QCOMPARE(complaints, QStringList());
    } else {
        QCOMPARE(rows[0], QStringLiteral("armut|meyve"));
        QCOMPARE(complaints.size(), 1);
        QVERIFY2(
            complaints[0].startsWith(
                QStringLiteral("sarvelik: %1: ").arg(signal == SIGTERM ? "SIGTERM" : "SIGHUP")) &&
                complaints[0].contains("headword"),
            qPrintable(complaints[0]));
    }
}

void FrameTest::escapedErrorIsCaughtLast() {
    class Thrower : public QObject {
    protected:
        bool event(QEvent* event) override {
            if (event->type() == QEvent::User)
                throw std::runtime_error("escaped");
            return QObject::event(event);
        }
    } thrower;
    QStringList errors;
    kit::setErrorHandler([&](const QString& message) { errors << message; });
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&thrower, &event);
    QCOMPARE(errors, QStringList{"escaped"});
}

int main(int argc, char** argv) {
    app::Application application(argc, argv);
    FrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_app_frame.moc"
