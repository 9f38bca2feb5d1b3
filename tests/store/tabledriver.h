// Another program on the word table for a test: table_driver (a real
// process) on a data directory, driven one command at a time.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace fixture {

class Program {
public:
    explicit Program(const QString& dir) {
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(TABLE_DRIVER), {dir});
        if (!process_.waitForStarted())
            qFatal("table_driver did not start");
    }
    ~Program() {
        if (process_.state() != QProcess::NotRunning)
            kill();
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Sends one command (see table_driver.cpp); its answer line.
    QString operator()(const QString& command) {
        process_.write(command.toUtf8() + '\n');
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(20000))
                return QStringLiteral("no answer");
        }
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    // The program's end, whatever it is editing.
    void quit() {
        process_.write("quit\n");
        process_.waitForFinished();
    }
    void kill() {
        process_.kill(); // SIGKILL
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

} // namespace fixture
