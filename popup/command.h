// The command's side of the pop-up: `sarvelik-bak --popup [WORD]` asks the
// resident instance to show it and ends at once. Where none answers within
// kCallTimeoutMs (none runs, or it is stuck) the command starts a new one,
// which shows the pop-up itself and takes the name; where no instance can
// be started or there is no session bus, the command shows the pop-up in
// its own process. No wait is longer than the call's timeout.
#pragma once

#include <QString>

namespace popup {

struct Request {
    QString table; // absolute path of the word table
    bool hasWord = false;
    QString word;
};

enum class Answer { Shown, TableRefused, NoAnswer };

// Needs a QCoreApplication. problem receives the resident's reason for
// refusing the table.
Answer callResident(const Request& request, QString* problem);

// Starts a resident instance of program for the request, detached.
bool startResident(const QString& program, const Request& request, int idleMs);

// The arguments that make program a resident instance for the request.
QStringList residentArguments(const Request& request, int idleMs);

// Runs a resident instance in this process until it leaves: shows the
// pop-up for the request, takes the name on the bus, loads hunspell. Makes
// the QApplication itself. Started by D-Bus activation (activated), it
// takes the name first and shows what it is then called for.
int runResident(int& argc, char** argv, const Request& request, int idleMs, bool activated);

} // namespace popup
