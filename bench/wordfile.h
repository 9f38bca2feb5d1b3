// Writing a word table file for the benchmarks: the store's own schema, one
// prepared insert, one transaction.
#pragma once

#include "wordgen.h"

#include <QString>
#include <functional>

namespace bench {

struct WrittenTable {
    qint64 words = 0;
    double seconds = 0;
    qint64 bytes = 0;
};

// Makes <dir>/lekvor_tablo.DB anew from the records next() gives until it
// returns false. Built under a temporary name and renamed, so an interrupted
// run never leaves a half-filled table. Throws store::Error.
WrittenTable writeWordTable(const QString& dir, const std::function<bool(WordRecord&)>& next);

} // namespace bench
