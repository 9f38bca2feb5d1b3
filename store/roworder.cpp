/*
 * Finds, inserts and removes rowids by position in a list cut into blocks. starts_ runs parallel
 * to blocks_, so a position is found by binary search there and then by its offset in the block.
 * Changes go through owned(), which gives the block its own copy first, and end by renumbering the
 * starts of the blocks behind.
 */
#include "roworder.h"

#include <algorithm>

namespace store {
namespace {

// Blocks split at twice this; the renumbering after a write then walks a few
// thousand blocks at ten million words, and a block moves 32 kB at most.
constexpr size_t kBlock = 2048;

} // namespace

// A whole of 5000 rowids gives blocks of 2048, 2048 and 904, starting at 0, 2048 and 4096.
RowOrder::RowOrder(std::shared_ptr<const std::vector<qint64>> whole) {
    for (size_t from = 0; from < whole->size(); from += kBlock) {
        Block b;
        b.shared = whole;
        b.from = from;
        b.count = std::min(kBlock, whole->size() - from);
        starts_.push_back(size_);
        size_ += qsizetype(b.count);
        blocks_.push_back(std::move(b));
    }
}

// Copies before letting go of shared, which may be the vector's last owner. from and count go
// stale afterwards, but are read only while shared is set.
std::vector<qint64>& RowOrder::Block::owned() {
    if (shared) {
        own.reserve(std::max(count, kBlock));
        own.assign(shared->begin() + qsizetype(from), shared->begin() + qsizetype(from + count));
        shared.reset();
    }
    return own;
}

void RowOrder::clear() {
    blocks_.clear();
    starts_.clear();
    size_ = 0;
}

void RowOrder::append(qint64 id) {
    if (blocks_.empty() || blocks_.back().size() >= kBlock) {
        blocks_.emplace_back().own.reserve(kBlock);
        starts_.push_back(size_);
    }
    blocks_.back().owned().push_back(id);
    ++size_;
}

// Needs at least one block. With starts 0, 2048 and 4096, position 2048 gives block 1, offset 0.
std::pair<size_t, size_t> RowOrder::locate(qsizetype pos) const {
    // The last block starting at or before pos; at the very end, the last.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    const size_t block = size_t(it - starts_.begin()) - 1;
    return {block, size_t(pos - starts_[block])};
}

qint64 RowOrder::at(qsizetype pos) const {
    Q_ASSERT(pos >= 0 && pos < size_);
    const auto [block, offset] = locate(pos);
    return blocks_[block].at(offset);
}

void RowOrder::insert(qsizetype pos, qint64 id) {
    Q_ASSERT(pos >= 0 && pos <= size_);
    if (pos == size_) {
        append(id);
        return;
    }
    const auto [block, offset] = locate(pos);
    std::vector<qint64>& b = blocks_[block].owned();
    b.insert(b.begin() + qsizetype(offset), id);
    ++size_;
    if (b.size() >= 2 * kBlock) {
        std::vector<qint64> tail(b.begin() + qsizetype(kBlock), b.end());
        b.resize(kBlock);
        Block split;
        split.own = std::move(tail);
        // May move the blocks, so b must not be used from here on; the 0 put into starts_ is
        // replaced by the renumbering.
        blocks_.insert(blocks_.begin() + qsizetype(block) + 1, std::move(split));
        starts_.insert(starts_.begin() + qsizetype(block) + 1, 0);
    }
    renumberFrom(block + 1);
}

void RowOrder::erase(qsizetype pos) {
    Q_ASSERT(pos >= 0 && pos < size_);
    const auto [block, offset] = locate(pos);
    std::vector<qint64>& b = blocks_[block].owned();
    b.erase(b.begin() + qsizetype(offset));
    --size_;
    // An emptied block is dropped so that no two blocks share a start; the next one slides into
    // its index and is renumbered too.
    if (b.empty()) {
        blocks_.erase(blocks_.begin() + qsizetype(block));
        starts_.erase(starts_.begin() + qsizetype(block));
        renumberFrom(block);
    } else {
        renumberFrom(block + 1);
    }
}

qsizetype RowOrder::find(qint64 id) const {
    for (size_t block = 0; block < blocks_.size(); ++block) {
        const Block& b = blocks_[block];
        const qint64* first = b.shared ? b.shared->data() + b.from : b.own.data();
        const qint64* last = first + b.size();
        if (const qint64* it = std::find(first, last, id); it != last)
            return starts_[block] + qsizetype(it - first);
    }
    return -1;
}

void RowOrder::renumberFrom(size_t block) {
    for (size_t i = block; i < blocks_.size(); ++i)
        starts_[i] = i == 0 ? 0 : starts_[i - 1] + qsizetype(blocks_[i - 1].size());
}

} // namespace store
