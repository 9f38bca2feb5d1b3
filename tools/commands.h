// The commands of sarvelik-data, each a handler given its arguments and the
// options its command line held; datacommand.cpp reads the command line and
// picks the handler from its table of commands.
#pragma once

#include "formats/wordlist.h"
#include "wordformat.h"

#include <QIODevice>
#include <QString>
#include <QStringList>
#include <optional>

namespace tools {

inline constexpr char kProgram[] = "sarvelik-data";

// Where a command writes: words and reports to out, faults to err, clearing
// the progress line first. Words imported from "-" come from in.
class Console {
public:
    Console(QIODevice& in, QIODevice& out, QIODevice& err) : in_(in), out_(out), err_(err) {}

    void print(const QString& text);
    void printLine(const QString& text) { print(text + QLatin1Char('\n')); }
    void error(const QString& text);
    // "sarvelik-data: text".
    void fail(const QString& text);
    // A fault of the command line, and where to read how it goes: the help
    // of command, or the program's when command is empty. Returns Usage.
    int usage(const QString& text, const QString& command);

    QIODevice& in() { return in_; }
    QIODevice& out() { return out_; }

private:
    QIODevice& in_;
    QIODevice& out_;
    QIODevice& err_;
};

// The options of the command line, read and checked.
struct Options {
    std::optional<Format> format;                // --format, else by the name
    bool force = false;                          // --force
    int codePage = 0;                            // --codepage, 0 when not given
    std::optional<formats::DictionaryInfo> info; // --name, --description, --author
    bool quiet = false;                          // --quiet
};

// One run of a command.
struct Invocation {
    Console& console;
    QString command; // its name
    QStringList arguments;
    Options options;

    int usage(const QString& text) const { return console.usage(text, command); }
};

// Each returns the exit code; failures of the files and the engine throw
// store::Error, which the caller reports.
int createCommand(const Invocation& call);
int importCommand(const Invocation& call);
int exportCommand(const Invocation& call);
int checkCommand(const Invocation& call);
int upgradeCommand(const Invocation& call);
int migrateCommand(const Invocation& call);

} // namespace tools
