// sarvelik-bench-popup: the pop-up, from the command to the painted window.
//
//   sarvelik-bench-popup --data DIR [--label NAME] [--tsv FILE] [--seed N]
//                        [--scale F]
//
// The pop-up needs a desktop: without an X display and a session bus this
// program runs itself again under tests/support/xvfb-desktop.sh (an X
// server, openbox and a bus of its own). It times, from just before
// `sarvelik-bak --popup --file TABLE -- WORD` is started to the resident
// instance's Shown signal on the bus (sent once the window has been drawn):
//
// - the first pop-up, with no resident instance: the command starts one,
//   which opens the table and shows the window (hunspell loads after it);
// - later pop-ups, with the instance resident and hunspell loaded: a
//   headword as it is, and one with a suffix the look-up has to take off.
//
// The resident's peak memory is read from /proc at the end.

#include "bare.h"
#include "harness.h"
#include "popup/bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <cstdio>

namespace {

using namespace bench;

class ShownWatch : public QObject {
    Q_OBJECT
public:
    QString last;
    Clock::time_point at;

public slots:
    void shown(const QString& input) {
        last = input;
        at = Clock::now();
    }
};

uint residentPid() {
    const auto reply = QDBusConnection::sessionBus().interface()->servicePid(popup::kService);
    return reply.isValid() ? reply.value() : 0;
}

bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

void quitResident() {
    const uint pid = residentPid();
    if (!pid)
        return;
    QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(popup::kService, popup::kPath,
                                                                      popup::kInterface,
                                                                      QStringLiteral("Quit")),
                                       QDBus::Block, 5000);
    waitFor([pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 10000);
}

// Milliseconds from the command's start to the window drawn with word, or a
// negative figure when it was not.
double popUp(const QString& table, const QString& word, ShownWatch& watch) {
    watch.last.clear();
    QProcess command;
    command.setProcessChannelMode(QProcess::ForwardedChannels);
    const auto start = Clock::now();
    command.start(QStringLiteral(SARVELIK_BAK), {"--popup", "--file", table, "--", word});
    if (!waitFor([&] { return watch.last == word; }, 10000))
        return -1;
    command.waitForFinished(10000);
    const double ms = std::chrono::duration<double, std::milli>(watch.at - start).count();
    if (qEnvironmentVariableIsSet("SARVELIK_BENCH_SLOW") && ms > 150)
        std::fprintf(stderr, "slow: %s %.0f ms\n", qPrintable(word), ms);
    return ms;
}

double peakMb(uint pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("DISPLAY") ||
        qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        QStringList args{QStringLiteral(SARVELIK_DESKTOP), QStringLiteral("/proc/self/exe")};
        args[1] = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        for (int i = 1; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        QProcess desktop;
        desktop.setProcessChannelMode(QProcess::ForwardedChannels);
        desktop.start(QStringLiteral("sh"), args);
        desktop.waitForFinished(-1);
        return desktop.exitCode();
    }

    QCoreApplication app(argc, argv);
    Options opt;
    if (!parseOptions(QCoreApplication::arguments().mid(1), opt)) {
        printUsage("sarvelik-bench-popup", "popup");
        return 2;
    }
    const QString file = tableFile("sarvelik-bench-popup", opt);
    if (file.isEmpty())
        return 2;
    int rc = 0;
    try {
        Bare bare(file);
        const qint64 words = bare.number(QStringLiteral("SELECT count(*) FROM lekvor_tablo"));
        const qint64 top = bare.number(QStringLiteral("SELECT max(rowid) FROM lekvor_tablo"));
        QRandomGenerator random(quint32(opt.seed));
        // Headwords that are plain words (no blanks), each used once, so the
        // same text never closes the window.
        auto headwords = [&](int n) {
            QStringList out;
            auto st = bare.prepare(QStringLiteral("SELECT Kelime FROM lekvor_tablo WHERE rowid >= "
                                                  "?1 AND Kelime NOT LIKE '% %' LIMIT 1"));
            while (out.size() < n) {
                sqlite3_reset(st.get());
                sqlite3_bind_int64(st.get(), 1, random.bounded(top) + 1);
                if (bare.step(st.get())) {
                    const QString w = columnText(st.get(), 0);
                    if (!w.isEmpty() && !out.contains(w))
                        out << w;
                }
            }
            return out;
        };
        Report report(opt.label, words);
        std::printf("%s: %lld words, pop-up\n", qPrintable(opt.label), words);
        std::fflush(stdout);

        ShownWatch watch;
        QDBusConnection::sessionBus().connect(QString(), popup::kPath, popup::kInterface,
                                              QStringLiteral("Shown"), &watch,
                                              SLOT(shown(QString)));
        quitResident();
        std::vector<double> first, exact, suffixed;
        int failed = 0;
        for (const QString& w : headwords(opt.count(5))) {
            quitResident();
            const double ms = popUp(file, w, watch);
            ms < 0 ? void(++failed) : first.push_back(ms);
            // Resident once hunspell is loaded and the name taken.
            waitFor([] { return residentPid() != 0; }, 10000);
        }
        // A text the table lacks: hunspell loads at once, and the
        // suggestions are sought in the whole table.
        std::vector<double> firstUnknown;
        for (int i = 0, n = opt.count(3); i < n; ++i) {
            quitResident();
            const double ms = popUp(file, QStringLiteral("qzxwq%1").arg(i), watch);
            ms < 0 ? void(++failed) : firstUnknown.push_back(ms);
            waitFor([] { return residentPid() != 0; }, 10000);
        }
        const QStringList later = headwords(opt.count(30));
        for (const QString& w : later) {
            const double ms = popUp(file, w, watch);
            ms < 0 ? void(++failed) : exact.push_back(ms);
            const double ms2 = popUp(file, w + QStringLiteral("lerde"), watch);
            ms2 < 0 ? void(++failed) : suffixed.push_back(ms2);
        }
        std::vector<double> unknown;
        for (int i = 0, n = opt.count(10); i < n; ++i) {
            const double ms = popUp(file, QStringLiteral("qzxwv%1").arg(i), watch);
            ms < 0 ? void(++failed) : unknown.push_back(ms);
        }
        const double memory = peakMb(residentPid());
        quitResident();

        const QString note =
            failed ? QStringLiteral("%1 pop-ups were not shown").arg(failed) : QString();
        report.addTimed(QStringLiteral("pop-up"),
                        QStringLiteral("first: command to drawn window, no instance"), first, {},
                        {1000, 1000}, note);
        report.addTimed(QStringLiteral("pop-up"),
                        QStringLiteral("first: the same, a text the table lacks"), firstUnknown, {},
                        {1000, 1000});
        report.addTimed(QStringLiteral("pop-up"),
                        QStringLiteral("later: command to drawn window, a headword"), exact, {},
                        {150, 150});
        report.addTimed(QStringLiteral("pop-up"),
                        QStringLiteral("later: the same with a suffix (+lerde)"), suffixed, {},
                        {150, 150});
        report.addTimed(QStringLiteral("pop-up"),
                        QStringLiteral("later: a text the table lacks (suggestions)"), unknown, {},
                        {150, 150});
        report.addValue(QStringLiteral("memory"),
                        QStringLiteral("resident instance: peak resident"), memory,
                        QStringLiteral("MB"));
        report.print();
        if (!opt.tsv.isEmpty())
            report.appendTsv(opt.tsv);
        if (failed)
            rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sarvelik-bench-popup: %s\n", e.what());
        rc = 1;
    }
    return rc;
}

#include "popup_main.moc"
