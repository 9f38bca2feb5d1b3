#include "roworder.h"

#include <algorithm>

namespace store {
namespace {

// Blocks split at twice this; the renumbering after a write then walks a few
// thousand blocks at ten million words, and a block moves 32 kB at most.
constexpr size_t kBlock = 2048;

} // namespace

void RowOrder::clear() {
    blocks_.clear();
    starts_.clear();
    size_ = 0;
}

void RowOrder::append(qint64 id) {
    if (blocks_.empty() || blocks_.back().size() >= kBlock) {
        blocks_.emplace_back().reserve(kBlock);
        starts_.push_back(size_);
    }
    blocks_.back().push_back(id);
    ++size_;
}

std::pair<size_t, size_t> RowOrder::locate(qsizetype pos) const {
    // The last block starting at or before pos; at the very end, the last.
    const auto it = std::upper_bound(starts_.begin(), starts_.end(), pos);
    const size_t block = size_t(it - starts_.begin()) - 1;
    return {block, size_t(pos - starts_[block])};
}

qint64 RowOrder::at(qsizetype pos) const {
    Q_ASSERT(pos >= 0 && pos < size_);
    const auto [block, offset] = locate(pos);
    return blocks_[block][offset];
}

void RowOrder::insert(qsizetype pos, qint64 id) {
    Q_ASSERT(pos >= 0 && pos <= size_);
    if (pos == size_) {
        append(id);
        return;
    }
    const auto [block, offset] = locate(pos);
    std::vector<qint64>& b = blocks_[block];
    b.insert(b.begin() + qsizetype(offset), id);
    ++size_;
    if (b.size() >= 2 * kBlock) {
        std::vector<qint64> tail(b.begin() + qsizetype(kBlock), b.end());
        b.resize(kBlock);
        blocks_.insert(blocks_.begin() + qsizetype(block) + 1, std::move(tail));
        starts_.insert(starts_.begin() + qsizetype(block) + 1, 0);
    }
    renumberFrom(block + 1);
}

void RowOrder::erase(qsizetype pos) {
    Q_ASSERT(pos >= 0 && pos < size_);
    const auto [block, offset] = locate(pos);
    std::vector<qint64>& b = blocks_[block];
    b.erase(b.begin() + qsizetype(offset));
    --size_;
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
        const auto& b = blocks_[block];
        if (const auto it = std::find(b.begin(), b.end(), id); it != b.end())
            return starts_[block] + qsizetype(it - b.begin());
    }
    return -1;
}

void RowOrder::renumberFrom(size_t block) {
    for (size_t i = block; i < blocks_.size(); ++i)
        starts_[i] = i == 0 ? 0 : starts_[i - 1] + qsizetype(blocks_[i - 1].size());
}

} // namespace store
