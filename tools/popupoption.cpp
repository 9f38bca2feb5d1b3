#include "popupoption.h"

#include "popup/command.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>
#include <cstring>

namespace tools {
namespace {

// Ten minutes unused, and the resident leaves.
constexpr int kIdleSeconds = 600;

struct Options {
    bool resident = false;
    bool activated = false;
    bool help = false;
    int idleSeconds = kIdleSeconds;
    popup::Request request;
    QString error;
};

Options parse(const QStringList& args) {
    Options o;
    QStringList words;
    bool optionsEnd = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        if (optionsEnd || !a.startsWith('-') || a == QLatin1String("-")) {
            words << a;
        } else if (a == QLatin1String("--")) {
            optionsEnd = true;
        } else if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            o.help = true;
        } else if (a == QLatin1String("--popup")) {
        } else if (a == QLatin1String("--resident")) {
            o.resident = true;
        } else if (a == QLatin1String("--activated")) {
            o.resident = o.activated = true;
        } else if ((a == QLatin1String("--file") || a == QLatin1String("--idle")) &&
                   i + 1 < args.size()) {
            const QString value = args[++i];
            if (a == QLatin1String("--file")) {
                o.request.table = value;
            } else {
                bool ok = false;
                o.idleSeconds = value.toInt(&ok);
                if (!ok || o.idleSeconds < 1)
                    o.error = QStringLiteral("--idle wants a number of seconds");
            }
        } else {
            o.error = QStringLiteral("unknown option with --popup: %1").arg(a);
        }
    }
    o.request.hasWord = !words.isEmpty();
    o.request.word = words.join(' ');
    return o;
}

int fail(const QString& message, int status) {
    std::fprintf(stderr, "sarvelik-bak: %s\n", message.toLocal8Bit().constData());
    return status;
}

} // namespace

std::optional<int> runPopupOption(int& argc, char** argv, QString (*defaultTable)()) {
    bool asked = false;
    for (int i = 1; i < argc && !asked; ++i) {
        if (std::strcmp(argv[i], "--") == 0)
            break;
        asked = std::strcmp(argv[i], "--popup") == 0;
    }
    if (!asked)
        return std::nullopt;

    Options o;
    QString program;
    {
        QCoreApplication app(argc, argv);
        o = parse(QCoreApplication::arguments());
        if (!o.error.isEmpty())
            return fail(o.error, 2);
        if (o.help) {
            std::fputs("Usage: sarvelik-bak --popup [--file FILE] [WORD...]\n"
                       "Shows the entries for WORD, or for the selected text, in a small window\n"
                       "beside the pointer. See sarvelik-bak-popup(1).\n",
                       stdout);
            return 0;
        }
        if (o.request.table.isEmpty())
            o.request.table = defaultTable();
        // The resident may be another process in another directory.
        o.request.table = QFileInfo(o.request.table).absoluteFilePath();
        if (!QFileInfo(o.request.table).isReadable())
            return fail(QStringLiteral("cannot read the word table %1").arg(o.request.table), 2);
        program = QCoreApplication::applicationFilePath();
        if (!o.resident) {
            QString problem;
            switch (popup::callResident(o.request, &problem)) {
            case popup::Answer::Shown:
                return 0;
            case popup::Answer::TableRefused:
                return fail(problem, 2);
            case popup::Answer::NoAnswer:
                break;
            }
            if (popup::startResident(program, o.request, o.idleSeconds * 1000))
                return 0;
        }
    }
    return popup::runResident(argc, argv, o.request, o.idleSeconds * 1000, o.activated);
}

} // namespace tools
