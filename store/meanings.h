// Both meanings of every word, folded as the engine's LIKE folds them, held
// in memory: a meaning search is then a byte search through them, with no
// row read from the file and no LIKE called a row.
//
// Exactness: LIKE '%piece%piece%' (no '_') matches a text exactly when the
// text, folded letter by letter as LIKE folds it, holds the folded pieces in
// order. Both sides are folded by the same code (textrules.h) and written as
// UTF-8, whose code is prefix-free and tells a first byte from a following
// one, so a byte match is a letter match. Fields are kept apart by 0xFF,
// which UTF-8 never holds, so no match runs from one field into the next.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>
#include <string>
#include <vector>

namespace store {

class Connection;

class FoldedMeanings {
public:
    // The folded literal pieces of a search text's pattern "%text%", or
    // nothing when the text is not for this search: a '_' in it, or no
    // literal piece at all ("%%", which also matches empty meanings).
    struct Needle {
        std::vector<std::string> pieces;
    };
    static std::optional<Needle> needle(const QString& searchText);

    // The number of bytes the meanings of the word table would take, from a
    // sample of its rows; -1 when the table cannot be read.
    static qint64 estimateBytes(Connection& db);

    // Reads the meanings of every row, in steps that fit idle time: begin()
    // makes room, readMore() reads the rows after those read so far for
    // about the given time (no limit when negative) and is true once every
    // row is in. The caller sees that the file stays as it was between the
    // steps. Throw store::Error.
    void begin(Connection& db, qint64 expectedBytes);
    bool readMore(Connection& db, qint64 milliseconds);
    // The same for the rows from rowid first to last only, so that parts of
    // the table are read apart (on worker threads) and joined by append().
    void beginPart(qint64 first, qint64 last, qint64 expectedRows, qint64 expectedBytes);
    // Takes over what a later part read: each of its rowids above ours, and
    // nothing of it read again. Copies no text.
    void append(FoldedMeanings&& later);
    // Reads the given rows again (a row gone is dropped). False when enough
    // has changed that reading everything again is better.
    bool update(Connection& db, const std::vector<qint64>& rowids);

    // The rowids whose Anlam1 or Anlam2 the needle matches, in no set order.
    std::vector<qint64> matching(const Needle& needle) const;

    qint64 bytes() const;

private:
    // Rows as "Anlam1 0xFF Anlam2 0xFF", folded; a row that changed is
    // overwritten with 0xFF and its new text goes to the tail.
    struct Block {
        std::string text;
        std::vector<quint32> start; // where each row begins in text
        std::vector<qint64> rowid;
        void add(qint64 id, const char* a1, size_t n1, const char* a2, size_t n2);
        void kill(size_t row);
        void collect(const Needle& needle, std::vector<qint64>& out) const;
    };
    void reserve(qint64 rows, qint64 expectedBytes);

    std::vector<Block> main_{1}; // in rowid order, one block for each part read
    Block tail_;                 // rows read again since, in no order
    qint64 next_ = 0;            // the rowid readMore() goes on from
    qint64 last_ = 0;            // and the last it reads
    bool complete_ = false;
};

} // namespace store
