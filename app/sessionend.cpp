#include "sessionend.h"

#include "errorbox.h"

#include <QGuiApplication>
#include <QSessionManager>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace app {
namespace {

const int kSignals[] = {SIGTERM, SIGHUP};

// [0] is written by the handler, [1] read on the user-interface thread.
int g_signalPipe[2] = {-1, -1};

void onEndSignal(int signal) {
    const int saved = errno;
    const char code = char(signal);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[0], &code, 1);
    errno = saved;
}

QString signalName(int signal) {
    switch (signal) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

void printLine(const QString& line) {
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

} // namespace

SessionEnd::SessionEnd(std::function<QString()> post, std::function<void()> drop, QObject* parent)
    : QObject(parent), post_(std::move(post)), drop_(std::move(drop)) {}

SessionEnd::~SessionEnd() {
    if (!notifier_)
        return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    delete notifier_;
    ::close(g_signalPipe[0]);
    ::close(g_signalPipe[1]);
    g_signalPipe[0] = g_signalPipe[1] = -1;
}

QString SessionEnd::refusedLine(const QString& occasion, const QString& message) {
    QString text = message;
    text.replace(QLatin1Char('\n'), QLatin1String("; "));
    return QStringLiteral("sarvelik: %1: değişen kayıt yazılamadı: %2").arg(occasion, text);
}

QString SessionEnd::refusedBoxText(const QString& message) {
    return message + QStringLiteral("\n\nDeğişen kayıt yazılamadığı için oturumun kapanması "
                                    "durduruldu. Kaydı düzeltin ya da vazgeçin");
}

void SessionEnd::install(QGuiApplication& application) {
    connect(&application, &QGuiApplication::commitDataRequest, this, &SessionEnd::commitData,
            Qt::DirectConnection);
    watchSignals();
}

void SessionEnd::commitData(QSessionManager& manager) {
    commit([&manager] { return manager.allowsInteraction(); }, [&manager] { manager.release(); },
           [&manager] { manager.cancel(); });
}

void SessionEnd::commit(const std::function<bool()>& allowsInteraction,
                        const std::function<void()>& release, const std::function<void()>& cancel) {
    const QString refused = post_();
    if (refused.isEmpty())
        return;
    // Leave to interact is asked only when there is something to say: the
    // session manager may make the program wait its turn for it.
    if (allowsInteraction()) {
        showErrorBox(refusedBoxText(refused));
        release();
        cancel();
    } else {
        // Nobody to ask: nothing is written, and the record stays in
        // editing in case the session goes on.
        printLine(refusedLine(QStringLiteral("oturum kapanıyor"), refused));
    }
}

void SessionEnd::watchSignals() {
    if (notifier_ || g_signalPipe[0] != -1)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signalPipe) != 0) {
        printLine(QStringLiteral("sarvelik: socketpair: %1")
                      .arg(QString::fromLocal8Bit(std::strerror(errno))));
        return;
    }
    notifier_ = new QSocketNotifier(g_signalPipe[1], QSocketNotifier::Read);
    connect(notifier_, &QSocketNotifier::activated, this, &SessionEnd::readSignal);
    struct sigaction action = {};
    action.sa_handler = onEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
}

void SessionEnd::readSignal() {
    char code = 0;
    while (::read(g_signalPipe[1], &code, 1) == 1)
        endBySignal(code);
}

void SessionEnd::endBySignal(int signal) {
    const QString refused = post_();
    if (!refused.isEmpty()) {
        printLine(refusedLine(signalName(signal), refused));
        if (drop_)
            drop_();
    }
    QGuiApplication::quit();
}

} // namespace app
