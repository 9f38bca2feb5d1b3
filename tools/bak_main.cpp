// sarvelik-bak: looks words up as a reader meets them.
#include "bakcommand.h"
#include "datacommand.h"
#include "popupoption.h"
#include "store/datadir.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QFile>

namespace {
QString defaultTable() {
    return store::dataDirectory() + QLatin1Char('/') + QLatin1String(store::kTableFile);
}
} // namespace

int main(int argc, char* argv[]) {
    // The pop-up makes its own application object, a widget one for the
    // window.
    if (const auto popup = tools::runPopupOption(argc, argv, &defaultTable))
        return *popup;
    QCoreApplication app(argc, argv);
    QByteArrayList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    QFile in;
    QFile out;
    QFile err;
    if (!in.open(stdin, QIODevice::ReadOnly) || !out.open(stdout, QIODevice::WriteOnly) ||
        !err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return tools::Usage;
    const int code = tools::runBakCommand(arguments, in, out, err, defaultTable());
    if (!out.flush()) {
        err.write("sarvelik-bak: cannot write to standard output\n");
        return tools::Usage;
    }
    return code;
}
