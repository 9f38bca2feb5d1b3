// Runs a window-level benchmark as the program runs: with the word table in
// "Data" beside the executable, so each window's own creation handler finds
// it through store::dataDirectory() and nothing of the window is bypassed.
#pragma once

#include "bare.h"
#include "harness.h"

#include <QApplication>
#include <QString>
#include <cstdio>
#include <exception>
#include <utility>
#include <vector>

class QWidget;

namespace bench {

// What a window-level program does before its QApplication: reads the
// arguments, finds the word table, runs beside it (below) and asks for the
// offscreen platform, whose screen the environment may scale as a desktop
// would. Returns -1 to go on, or the exit code.
int prepareWindowRun(int argc, char** argv, const char* program, const char* sections, Options& opt,
                     QString& file);

// Handles what is pending (posted events, delayed layouts, the frame they
// ask for), then paints the whole window and everything in it at once: the
// grid's model has served the visible rows, the memos and the status line
// are drawn. At least the frame the program itself would draw.
void paintNow(QWidget* window);

// Shows the window, waits until the platform has exposed it (before that a
// paint draws nothing) and paints it.
void showNow(QWidget* window);

// When the directory beside this executable is not dataDir, links (or
// copies) the executable into a fresh temporary directory with "Data"
// pointing at dataDir, and runs that one with the same arguments in place of
// this process; returns only on failure, with a line on stderr. Returns true
// at once when the executable already sits beside dataDir.
bool runBesideData(char** argv, const QString& dataDir);

// Removes what runBesideData made, once the run is over; nothing else.
void removeStaging();

// What main() says at the end of a window's run: its peak memory added to
// the report, the report printed (and appended to --tsv), and whether every
// answer of the window was the bare engine's. Returns the exit code.
int finishWindowRun(const Options& opt, const char* window, Report& report, int mismatches);

// A window-level benchmark program: its name, the window it drives, and its
// steps in the order they run, each a section --only may choose.
template <typename Run> struct WindowBench {
    const char* program;
    const char* window;
    std::vector<std::pair<const char*, void (Run::*)()>> steps;
};

// The main() every window-level benchmark shares: set up beside the word
// table, build the window as the program does, run the chosen steps, report.
// Run is made from (Options, table file, word count) and has build(), a
// Report report and an int mismatches.
template <typename Run> int windowMain(int argc, char** argv, const WindowBench<Run>& bench) {
    QByteArray sections;
    for (const auto& [name, step] : bench.steps)
        sections += (sections.isEmpty() ? "" : ",") + QByteArray(name);
    Options opt;
    QString file;
    if (const int code =
            prepareWindowRun(argc, argv, bench.program, sections.constData(), opt, file);
        code >= 0)
        return code;
    QApplication app(argc, argv);
    int rc = 0;
    try {
        const qint64 words = Bare(file).number(QStringLiteral("SELECT count(*) FROM lekvor_tablo"));
        Run run(opt, file, words);
        std::printf("%s: %lld words, %s\n", qPrintable(opt.label), words, bench.window);
        std::fflush(stdout);
        run.build();
        for (const auto& [name, step] : bench.steps) {
            if (opt.wants(name))
                (run.*step)();
        }
        rc = finishWindowRun(opt, bench.window, run.report, run.mismatches);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", bench.program, e.what());
        rc = 1;
    }
    removeStaging();
    return rc;
}

} // namespace bench
