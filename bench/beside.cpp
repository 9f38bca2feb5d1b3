/*
 * Gets a window benchmark running from a directory whose data directory is the wanted word table,
 * and tidies up afterwards. If the executable sits elsewhere, the process replaces itself with a
 * staged copy, and an environment variable carries the staging path into the new process, where it
 * both stops a second staging and tells the cleanup what to delete. The other functions paint the
 * window on demand and turn the results into an exit code.
 */
#include "beside.h"

#include "store/datadir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace bench {

namespace {
constexpr char kStageVar[] = "SARVELIK_BENCH_STAGE";

QString executable() {
    // Taken from /proc because argv[0] still holds the old name after the staged start.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
} // namespace

bool runBesideData(char** argv, const QString& dataDir) {
    const QString exe = executable();
    const QString want = QFileInfo(dataDir).canonicalFilePath();
    // A missing path has an empty canonical name, so two missing directories would compare equal
    // without the second test.
    if (QFileInfo(store::dataDirectoryFor(exe)).canonicalFilePath() == want && !want.isEmpty())
        return true;
    // Already staged once and still in the wrong place: staging again would restart the program
    // without end.
    if (qEnvironmentVariableIsSet(kStageVar)) {
        std::fprintf(stderr, "cannot place the word table beside the program\n");
        return false;
    }
    QByteArray pattern =
        QFile::encodeName(QDir::tempPath() + QStringLiteral("/sarvelik-bench-XXXXXX"));
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        return false;
    }
    const QString stage = QFile::decodeName(pattern);
    const QString staged = stage + QLatin1Char('/') + QFileInfo(exe).fileName();
    // A hard link costs nothing; another file system needs a copy.
    if (::link(QFile::encodeName(exe).constData(), QFile::encodeName(staged).constData()) != 0 &&
        !QFile::copy(exe, staged)) {
        std::fprintf(stderr, "cannot place %s in %s\n", qPrintable(exe), qPrintable(stage));
        return false;
    }
    // want is absolute, so the link holds from inside the staging directory.
    if (!QFile::link(want, store::dataDirectoryFor(staged))) {
        std::fprintf(stderr, "cannot link %s beside %s\n", qPrintable(want), qPrintable(staged));
        return false;
    }
    qputenv(kStageVar, QFile::encodeName(stage));
    const QByteArray path = QFile::encodeName(staged);
    execv(path.constData(), argv);
    std::perror("execv");
    return false;
}

int prepareWindowRun(int argc, char** argv, const char* program, const char* sections, Options& opt,
                     QString& file) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (!parseOptions(args, opt)) {
        printUsage(program, sections);
        return 2;
    }
    file = tableFile(program, opt);
    // When staging works this call does not return; the new process comes through this function
    // again from the top and gets true here.
    if (file.isEmpty() || !runBesideData(argv, opt.dir))
        return 1;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return -1;
}

void paintNow(QWidget* window) {
    QCoreApplication::processEvents();
    window->repaint();
}

void showNow(QWidget* window) {
    window->show();
    for (int i = 0; i < 1000 && !(window->windowHandle() && window->windowHandle()->isExposed());
         ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    if (!window->windowHandle() || !window->windowHandle()->isExposed())
        throw std::runtime_error("the window was never exposed");
    paintNow(window);
}

int finishWindowRun(const Options& opt, const char* window, Report& report, int mismatches) {
    report.addValue(QStringLiteral("memory"),
                    QStringLiteral("%1: peak resident (getrusage)").arg(QLatin1String(window)),
                    peakRssMb(), QStringLiteral("MB"), 200,
                    QStringLiteral("whole bench process, bare connection included"));
    report.print();
    if (!opt.tsv.isEmpty())
        report.appendTsv(opt.tsv);
    if (mismatches == 0)
        return 0;
    std::fprintf(stderr, "%d answers of the window differ from the bare engine's\n", mismatches);
    return 1;
}

void removeStaging() {
    const QString stage = qEnvironmentVariable(kStageVar);
    if (stage.isEmpty())
        return;
    const QString exe = executable();
    // Deletes only when the program really runs from the staging directory. The stage is made
    // canonical because exe is, and a temporary path may pass through a link.
    if (QFileInfo(exe).absolutePath() != QFileInfo(stage).canonicalFilePath())
        return;
    QFile::remove(store::dataDirectoryFor(exe)); // the link only
    QFile::remove(exe);
    // rmdir takes only an empty directory, so it comes last.
    QDir().rmdir(stage);
}

} // namespace bench
