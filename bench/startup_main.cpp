// sarvelik-bench-startup: the program's start-up, from a new process to the
// main window's first frame, with the word table in "Data" beside it.
//
//   sarvelik-bench-startup --data DIR [--label NAME] [--tsv FILE] [--seed N]
//                          [--scale F] [--no-bare]
//
// The program cannot be told to end by itself, and its code stays as it is:
// so this executable links the same application library and, as a child,
// runs the same app::run() the program's main() runs, with an application
// event filter that notes the moment the main window has painted its first
// frame and then ends the event loop (the normal end steps run). The parent
// starts the child, offscreen, beside the word table (beside.h) and times
// from just before the process is started to that frame, and to the
// child's exit. Everything of the program's start-up is inside: loading the
// executable and its libraries, the application object, building the four
// windows (the search view and the whole-table entry view opened), showing
// the main window and painting it.

#include "app/startup.h"
#include "bare.h"
#include "beside.h"
#include "harness.h"
#include "ui/kit/form.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <cstdio>

namespace {

using namespace bench;

constexpr char kChildVar[] = "SARVELIK_BENCH_FIRST_FRAME";

qint64 nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// In the child: the main window's first paint ends the run once it is done.
class FirstFrame : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint && watched->isWidgetType() &&
            kit::Form::mainForm() &&
            static_cast<QWidget*>(watched)->window() == kit::Form::mainForm()) {
            done_ = true;
            // After this paint and the flush of the frame.
            QTimer::singleShot(0, [] {
                std::printf("frame %lld rss %.1f\n", static_cast<long long>(nowNs()), peakRssMb());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    bool done_ = false;
};

void watchFirstFrame() {
    if (qEnvironmentVariableIsSet(kChildVar))
        QCoreApplication::instance()->installEventFilter(new FirstFrame);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(watchFirstFrame)

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(kChildVar))
        return app::run(argc, argv);

    Options opt;
    QString file;
    if (const int code =
            prepareWindowRun(argc, argv, "sarvelik-bench-startup", "startup", opt, file);
        code >= 0)
        return code;
    QCoreApplication app(argc, argv);
    int rc = 0;
    try {
        Bare bare(file);
        const qint64 words = bare.number(QStringLiteral("SELECT count(*) FROM lekvor_tablo"));
        Report report(opt.label, words);
        std::printf("%s: %lld words, start-up\n", qPrintable(opt.label), words);
        std::fflush(stdout);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildVar), QStringLiteral("1"));
        env.remove(QStringLiteral("SARVELIK_BENCH_STAGE")); // the child keeps our stage
        const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
        std::vector<double> frame, whole, rss, tb;
        int failed = 0;
        for (int i = 0, n = opt.count(10); i < n; ++i) {
            QProcess child;
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            const qint64 start = nowNs();
            child.start(self, {});
            const bool ended = child.waitForFinished(120000);
            const qint64 end = nowNs();
            const QList<QByteArray> out = child.readAllStandardOutput().trimmed().split(' ');
            if (!ended || child.exitCode() != 0 || out.size() != 4 || out[0] != "frame") {
                child.kill();
                child.waitForFinished();
                ++failed;
                continue;
            }
            frame.push_back(double(out[1].toLongLong() - start) / 1e6);
            whole.push_back(double(end - start) / 1e6);
            rss.push_back(out[3].toDouble());
            if (!opt.noBare)
                tb.push_back(timeMs([&] { bareFirstScreen(bare); }));
        }
        const QString note = failed
                                 ? QStringLiteral("%1 runs did not reach a first frame").arg(failed)
                                 : QStringLiteral("bare: count(*) + first 20, the entry view's "
                                                  "share, warm");
        report.addTimed(QStringLiteral("start-up"),
                        QStringLiteral("process start to main window's first frame"), frame, tb,
                        {-1, -1}, note);
        report.addTimed(QStringLiteral("start-up"),
                        QStringLiteral("  whole run: start, first frame, end steps, exit"), whole,
                        {}, {-1, -1});
        const Stats r = stats(rss);
        report.addValue(QStringLiteral("memory"),
                        QStringLiteral("program at first frame: peak resident"), r.max,
                        QStringLiteral("MB"), 200, QStringLiteral("the program alone"));
        report.print();
        if (!opt.tsv.isEmpty())
            report.appendTsv(opt.tsv);
        if (failed)
            rc = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "sarvelik-bench-startup: %s\n", e.what());
        rc = 1;
    }
    removeStaging();
    return rc;
}
