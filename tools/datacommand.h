// The command line of sarvelik-data, kept apart from main() so that tests
// can run it with their own output devices.
#pragma once

#include <QIODevice>
#include <QStringList>

namespace tools {

enum ExitCode { Success = 0, Failure = 1, Usage = 2 };

// Runs the command in arguments (the program's name first). Words exported
// to standard output go to out, as do reports; messages about faults go to
// err. Needs a QCoreApplication.
int runDataCommand(const QStringList& arguments, QIODevice& out, QIODevice& err);

} // namespace tools
