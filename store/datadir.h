// Where the word table lies: the directory "Data" beside the executable.
#pragma once

#include <QString>

namespace store {

// The running executable's directory, with its final separator, followed by
// "Data". Needs a QCoreApplication.
QString dataDirectory();

// The same rule for a given executable path; for tests.
QString dataDirectoryFor(const QString& executablePath);

} // namespace store
