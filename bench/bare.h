// What the benchmark programs share beyond timing: their arguments, the
// answer a user sees, the texts typed, and the bare engine's side, the
// plainest use of the C API that gives the same answer as the program.
#pragma once

#include "support/rawdb.h"
#include "wordgen.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <vector>

namespace bench {

constexpr int kScreen = 20; // rows of a list the user sees at once

// The arguments every area's program takes.
struct Options {
    QString dir;
    QString label;
    QString tsv;
    std::uint64_t seed = 1;
    double scale = 1;    // multiplies every sample count
    bool noBare = false; // the program's side only, for profiling it
    QStringList only;
    bool wants(const char* section) const {
        return only.isEmpty() || only.contains(QLatin1String(section));
    }
    int count(int n) const { return qMax(3, int(n * scale)); }
};

// Reads the arguments after the program's name; false on a wrong one.
bool parseOptions(const QStringList& args, Options& opt);
void printUsage(const char* program, const char* sections);

// The word table file in the directory, or empty with a line on stderr.
QString tableFile(const char* program, const Options& opt);

// What the user sees of a result: the count, the first screenful of words
// and the meanings of the current row.
struct Answer {
    qint64 count = -1;
    QStringList screen;
    QString anlam1;
    QString anlam2;
    bool operator==(const Answer&) const = default;
};

QString describe(const Answer& a);

// Compares the program's answer with the bare engine's (unless the run is
// without the bare side); a difference is counted and told on stderr with
// side naming the program's part ("window", "program").
bool sameAnswer(const Options& opt, int& mismatches, const char* side, const QString& what,
                const QString& input, const Answer& program, const Answer& engine);

class Bare {
public:
    explicit Bare(const QString& file);

    [[noreturn]] void fail() const;

    // A statement prepared for this one use, finalized when it goes away.
    support::RawStatement prepare(const QString& sql);
    void bind(sqlite3_stmt* st, const QString& name, const QString& text);
    bool step(sqlite3_stmt* st);
    // The first column of the first row, with the statement done at once:
    // a pending read would hold back the program's writes.
    qint64 number(const QString& sql);
    void exec(const QString& sql);
    sqlite3* handle() const { return db_.handle(); }

private:
    support::RawDb db_;
};

using support::columnText;

void bareMeanings(Bare& b, qint64 rowid, Answer& a);

// A select of rowid and Kelime in the view's order: every row counted, the
// first screenful kept, the first row's meanings read.
Answer bareList(Bare& b, const QString& sql, const QList<QPair<QString, QString>>& params);

// The same answers as the program's, each by its plainest statement.
// Word search: the same key range over sirala and the same LIKE.
QString bareWordSql(const QString& searchText, QList<QPair<QString, QString>>& params);
Answer bareWordSearch(Bare& b, const QString& searchText);
// Meaning search: the plain LIKE read straight through the table.
Answer bareMeaningSearch(Bare& b, const QString& searchText);
// The whole table: count(*) and the first screenful by the index.
Answer bareFirstScreen(Bare& b);
// The first screenful from the first word that begins with the text, by a
// seek on the sort key; an empty screen when none does.
Answer bareJump(Bare& b, const QString& typedText);

// Keyset paging over the view's order: each page the rows after the last one
// shown, by the index.
class BarePager {
public:
    explicit BarePager(Bare& b);
    void top() { atTop_ = true; }
    Answer next();

private:
    Bare& bare_;
    QString firstSql_, nextSql_;
    QString lastKey_, lastWord_;
    qint64 lastRowid_ = 0;
    bool atTop_ = true;
};

// --- texts to type, taken from the table itself

struct Sampled {
    QString kelime, anlam1, anlam2;
};

std::vector<Sampled> sampleRows(Bare& b, Rng& rng, int n);

// How a user types a word: as written, without its circumflexes, with a
// capital first, or in capitals.
QString typed(const QString& word, Rng& rng);

// The texts the search box holds keystroke after keystroke, 2 to 6
// characters. Lowered by the program's rule unless raw is set (a window
// gets them as typed and lowers them itself).
QStringList keystrokeTexts(const std::vector<Sampled>& rows, Rng& rng, bool raw = false);

// Pieces of meanings, 3 to 8 characters: a random word of a random meaning
// (mostly frequent words) or its longest word (mostly rare ones).
QStringList meaningTexts(const std::vector<Sampled>& rows, Rng& rng, bool raw = false);

// Resident memory now, in MB (from /proc), or -1.
double residentMb();

} // namespace bench
