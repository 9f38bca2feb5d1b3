// Word tables made for tests and benchmarks, straight through the engine,
// in each layout the program meets.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace support {

// A null field stores NULL; any other its text.
struct Word {
    QVariant kelime;
    QVariant anlam1;
    QVariant anlam2;
};

enum class Layout {
    Ours,  // store::createWordTable: sirala on the sort key, the meaning index
    Shell, // what the stock sqlite3 shell would make: sirala on Kelime COLLATE NOCASE
    None,  // the table without sirala
    // sirala and the meaning index as the version before circumflex
    // folding made them
    Earlier,
};

// <dir>/lekvor_tablo.DB
QString tableFile(const QString& dir);

// Makes file (and its folder) holding the word table in the layout and the
// words in the order given. Throws store::Error.
void makeWordTable(const QString& file, const QList<Word>& words, Layout layout = Layout::Ours);

} // namespace support
