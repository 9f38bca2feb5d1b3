// The entry view's order: the rowids of the word table by position, as far
// as they have been read (store/table.cpp reads them on as they are asked for).
//
// Kept in blocks of a few thousand, so that a write, which takes a row out
// of the order and puts it back at its new place, moves a block's worth of
// rowids and not up to the whole table's (80 MB at ten million words).
// An order made from a whole order read once (the search's, kept by the
// connection) shares it: a block is copied only when a write changes it,
// so the two hold one copy between them.
#pragma once

#include <QtGlobal>
#include <memory>
#include <vector>

namespace store {

class RowOrder {
public:
    RowOrder() = default;
    explicit RowOrder(std::shared_ptr<const std::vector<qint64>> whole);

    void clear();
    void append(qint64 id); // at the end, as the order is read
    qsizetype size() const { return size_; }
    qint64 at(qsizetype pos) const;
    void insert(qsizetype pos, qint64 id);
    void erase(qsizetype pos);
    // The position of id, or -1: a walk through every block.
    qsizetype find(qint64 id) const;

private:
    // Its own rowids, or a stretch of a shared order until it is written.
    struct Block {
        std::vector<qint64> own;
        std::shared_ptr<const std::vector<qint64>> shared;
        size_t from = 0;
        size_t count = 0; // of shared

        size_t size() const { return shared ? count : own.size(); }
        qint64 at(size_t i) const { return shared ? (*shared)[from + i] : own[i]; }
        std::vector<qint64>& owned();
    };
    // The block holding pos, and pos inside it.
    std::pair<size_t, size_t> locate(qsizetype pos) const;
    void renumberFrom(size_t block);

    std::vector<Block> blocks_;
    std::vector<qsizetype> starts_; // the position of each block's first rowid
    qsizetype size_ = 0;
};

} // namespace store
