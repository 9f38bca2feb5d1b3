// sarvelik-data: makes, fills, exports, checks and converts the word table file.
#include "datacommand.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sarvelik-data"));
    QCoreApplication::setApplicationVersion(QStringLiteral(SARVELIK_VERSION));
    QFile in;
    QFile out;
    QFile err;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly) ||
        !err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return tools::Failure;
    const int code = tools::runDataCommand(QCoreApplication::arguments(), in, out, err);
    // A full disk or a closed pipe shows only when the last words are flushed.
    if (!out.flush()) {
        err.write("sarvelik-data: cannot write to standard output\n");
        return tools::Failure;
    }
    return code;
}
