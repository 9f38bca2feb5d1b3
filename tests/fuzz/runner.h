// The bounded mutation runner every fuzz target of this folder shares: any
// compiler, a fixed seed, an iteration count on the command line. It mutates
// the seed inputs (the target's corpus folder, plus any files given) with
// byte changes, splices and the tokens of the target's dictionary file (the
// same file libFuzzer takes with -dict=), and runs the target on each.
//
//   <runner> [ITERATIONS] [--seed N] [--max-len BYTES] [--replay FILE] [FILE|DIR...]
//
// A target returns false on a finding, after printing what is wrong; the
// runner then saves the input as <target>-finding.bin in the current
// directory and exits with 1. An input that crashes the runner under the
// sanitizers is saved as <target>-crash.bin. --replay runs one saved input.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace fuzz {

struct Target {
    const char* name;    // for the saved files
    QString corpus;      // seed folder read when no file is given
    QString dictionary;  // libFuzzer dictionary file, may be empty
    qsizetype maxLength; // longest input the mutations make
    std::function<bool(const QByteArray&)> run;
};

// The whole main() of a runner.
int runnerMain(int argc, char** argv, const Target& target);

// Reads a libFuzzer dictionary: one "quoted" token a line, with \\, \" and
// \xNN escapes; other lines are skipped.
QList<QByteArray> readDictionary(const QString& path);

// An input as printable text (\xNN for other bytes), cut to a length.
QByteArray printable(const QByteArray& input, qsizetype limit = 300);

} // namespace fuzz
