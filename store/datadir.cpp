#include "datadir.h"

#include <QCoreApplication>

namespace store {

QString dataDirectoryFor(const QString& executablePath) {
    // Qt gives the path with '/' on every system; cut after the last one.
    const qsizetype cut = executablePath.lastIndexOf(QLatin1Char('/'));
    return executablePath.left(cut + 1) + QStringLiteral("Data");
}

QString dataDirectory() {
    return dataDirectoryFor(QCoreApplication::applicationFilePath());
}

} // namespace store
