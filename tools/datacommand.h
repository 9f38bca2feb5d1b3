// The command line of sarvelik-data, kept apart from main() so that tests
// can run it with their own output devices.
#pragma once

#include <QIODevice>
#include <QStringList>

namespace tools {

enum ExitCode { Success = 0, Failure = 1, Usage = 2 };

// Runs the command in arguments (the program's name first). Words imported
// from standard input ("-") come from in; words exported to standard output
// go to out, as do reports; messages about faults go to err. Needs a
// QCoreApplication.
int runDataCommand(const QStringList& arguments, QIODevice& in, QIODevice& out, QIODevice& err);
// The same, in reading the process's standard input.
int runDataCommand(const QStringList& arguments, QIODevice& out, QIODevice& err);

} // namespace tools
