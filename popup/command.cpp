#include "command.h"

#include "popup/bus.h"
#include "popup/resident.h"
#include "ui/popup/bakis_form.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <memory>

namespace popup {

Answer callResident(const Request& request, QString* problem) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return Answer::NoAnswer;
    // Asked of the bus, not the name, so that nothing is started by
    // activation: an activated instance would first load hunspell, and the
    // command must not wait for that.
    QDBusMessage has = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    has << kService;
    const QDBusMessage owned = bus.call(has, QDBus::Block, kCallTimeoutMs);
    if (owned.type() != QDBusMessage::ReplyMessage || owned.arguments().value(0) != true)
        return Answer::NoAnswer;
    QDBusMessage look =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Look"));
    look << request.table << request.hasWord << request.word;
    look.setAutoStartService(false);
    const QDBusMessage reply = bus.call(look, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Answer::NoAnswer;
    const QString refused = reply.arguments().value(0).toString();
    if (refused.isEmpty())
        return Answer::Shown;
    if (problem)
        *problem = refused;
    return Answer::TableRefused;
}

QStringList residentArguments(const Request& request, int idleMs) {
    QStringList args{QStringLiteral("--popup"), QStringLiteral("--resident"),
                     QStringLiteral("--idle"),  QString::number(idleMs / 1000),
                     QStringLiteral("--file"),  request.table};
    if (request.hasWord)
        args << QStringLiteral("--") << request.word;
    return args;
}

// The instance outlives the command, so it keeps none of the command's
// standard files: a caller reading the command's output through a pipe would
// otherwise wait for the instance to leave.
bool startResident(const QString& program, const Request& request, int idleMs) {
    QProcess resident;
    resident.setProgram(program);
    resident.setArguments(residentArguments(request, idleMs));
    resident.setStandardInputFile(QProcess::nullDevice());
    resident.setStandardOutputFile(QProcess::nullDevice());
    resident.setStandardErrorFile(QProcess::nullDevice());
    return resident.startDetached();
}

int runResident(int& argc, char** argv, const Request& request, int idleMs, bool activated) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("sarvelik-bak"));
    QApplication::setQuitOnLastWindowClosed(false);
    Resident resident(request.table, idleMs);
    if (activated) {
        if (!resident.takeName())
            return 1;
    } else {
        resident.Look(request.table, request.hasWord, request.word);
    }
    // Once the first pop-up is drawn: only then the name (a command in
    // between starts its own instance rather than wait for this one's
    // hunspell load) and the load.
    auto first = std::make_shared<QMetaObject::Connection>();
    *first = QObject::connect(
        &resident.window(), &Tbakis_form::painted, &resident,
        [&resident, first, activated] {
            QObject::disconnect(*first);
            resident.warmUp();
            if (!activated)
                resident.takeName();
        },
        Qt::QueuedConnection);
    return app.exec();
}

} // namespace popup
