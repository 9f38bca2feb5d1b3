// Runs a window-level benchmark as the program runs: with the word table in
// "Data" beside the executable, so each window's own creation handler finds
// it through store::dataDirectory() and nothing of the window is bypassed.
#pragma once

#include "bare.h"

#include <QString>

class QWidget;

namespace bench {

// What a window-level program does before its QApplication: reads the
// arguments, finds the word table, runs beside it (below) and asks for the
// offscreen platform with the scaling the program itself sets. Returns -1 to
// go on, or the exit code.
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

} // namespace bench
