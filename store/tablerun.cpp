// A jump or a write far past the rows read: a second run of rows read
// around its word, numbered by the engine's count of the keys before it,
// so that the word shows at once in a table of ten million words. The
// places counted and the sampled headwords that choose where to count from
// are kept for the process, while the file stays as it was.

#include "table_p.h"

#include <algorithm>

namespace store {
namespace {

// Headwords read by evenly spread rowids, to guess which of two counts is
// the shorter and whether reading on costs less than counting; each is a
// place counted on the way when a count passes it.
constexpr int kSamples = 256;

} // namespace

PlaceMemo& placeMemo() {
    static PlaceMemo memo;
    return memo;
}

// The same backwards: up to want rows before from, nearest first, none
// of them blank.
template <class Put> qsizetype TableRows::readBack(SortPos& from, qsizetype want, Put put) {
    const SortPos at = from;
    qsizetype taken = 0;
    {
        Statement st = db_->prepare(sameKeyBackSql_);
        taken = stepSameKey(st, at, true, from, want, put);
    }
    if (taken == want)
        return taken;
    Statement st = db_->prepare(beforeSql_);
    st.bindText(1, QByteArrayView(at.key));
    st.bind(2, QVariant(qint64(want - taken)));
    taken += stepRows(st, from, put);
    return taken;
}

// The order's position of the first row not below p, once read: past
// the first rows when they do not reach it, a run is read around it, or
// the first rows are read on to it when that costs less. Returns the
// positions among which it is, or right after which.
std::pair<qsizetype, qsizetype> TableRows::rowsAround(const SortPos& p) {
    takeOrderAhead();
    if (!blanksRead_)
        readStep(false);
    const auto reached = [&] { return complete() || !(last_ < p); };
    if (!reached()) {
        if (!(run_ && run_->covers(p)) && far(p))
            settle(p);
        if (run_ && run_->covers(p))
            return {run_->start, run_->end()};
        readBelow(p.key);
        while (!reached())
            readStep(false);
    }
    return {0, ids_.size()};
}

// Our own writes change the count, once there is one, and the places
// counted.
void TableRows::counted(const SortPos& p, int change) {
    if (counted_)
        total_ += change;
    for (auto it = p.null ? anchors_.begin() : anchors_.upper_bound(p.key); it != anchors_.end();
         ++it)
        it->second += change;
    keepPlaces();
}

void TableRows::keepPlaces() {
    placeMemo() = {db_, table_, db_->stamp(), anchors_, samples_, sampled_};
}

// The last rows (Ctrl+End, the scroll bar's end) far past the rows read
// and not yet in a run: the run is read back from the end of the order,
// which the count numbers.
bool TableRows::nearTheEnd(qsizetype pos) {
    if (!counted_ || pos < total_ - kAround || pos - ids_.size() <= kAround ||
        (run_ && (run_->holds(pos) || run_->ended)))
        return false;
    return db_->stamp().sameCommits(readFrom_);
}

void TableRows::settleAtEnd() {
    // Past every key: keys are UTF-8, which never holds the byte 0xff.
    const SortPos end{false, false, QByteArray(1, '\xff'), {}, kNoRow};
    run_.reset();
    Run r;
    r.start = total_;
    r.first = end;
    r.last = end;
    r.ended = true;
    run_ = std::move(r);
    readRunBack();
}

// The run joins the first rows once they meet it; when they end before
// it (another program deleted rows), it is let go.
void TableRows::join() {
    if (!run_ || (ids_.size() < run_->start && !ended_))
        return;
    if (!ended_) {
        Run& r = *run_;
        for (qsizetype i = 0; i < r.size(); ++i)
            ids_.append(r.at(i));
        last_ = r.last;
        ended_ = r.ended;
        step_ = std::max(step_, r.step);
        run_.reset();
        if (counted_)
            total_ = std::max(total_, ids_.size());
        else if (ended_)
            endedUncounted();
    }
    run_.reset();
}

void TableRows::readRunOn() {
    Run& r = *run_;
    const qsizetype want = counted_ ? std::min(r.step, total_ - r.end()) : r.step;
    r.step = std::min(r.step * 2, kLargestStep);
    if (want <= 0 || readOn(r.last, want, [&r](qint64 id) { r.ahead.append(id); }) < want) {
        r.ended = true;
        if (!counted_) {
            total_ = r.end();
            counted_ = true;
        }
    }
    if (counted_)
        total_ = std::max(total_, r.end());
}

void TableRows::readRunBack() {
    Run& r = *run_;
    const qsizetype want = std::min(r.backStep, r.start - ids_.size());
    r.backStep = std::min(r.backStep * 2, kLargestStep);
    if (want > 0 && readBack(r.first, want, [&r](qint64 id) {
                        r.back.append(id);
                        --r.start;
                    }) < want)
        r.begun = true;
    join();
}

// Is p far enough past the rows read that counting the rows before it
// costs less than reading them? While another program's commit is not
// yet refreshed, counts would not match the rows read: they read on.
bool TableRows::far(const SortPos& p) {
    if (!db_->stamp().sameCommits(readFrom_))
        return false;
    const std::vector<QByteArray>& s = samples();
    const auto to = std::lower_bound(s.begin(), s.end(), p.key);
    const auto from = last_.null ? s.begin() : std::lower_bound(s.begin(), s.end(), last_.key);
    return to > from;
}

// Headwords' keys at evenly spread rowids, in order: read once an open.
const std::vector<QByteArray>& TableRows::samples() {
    if (sampled_)
        return samples_;
    sampled_ = true;
    const auto range = rowidRange(*db_, table_);
    if (!range)
        return samples_;
    const double lo = double(range->first), hi = double(range->second);
    Statement st = db_->prepare(sampleSql_);
    for (int i = 0; i < kSamples; ++i) {
        st.bind(1, QVariant(qint64(lo + (hi - lo) * (i + 0.5) / kSamples)));
        if (st.step() && !st.value(0).isNull())
            samples_.push_back(sortKey(st.text(0)));
        st.reset();
    }
    std::sort(samples_.begin(), samples_.end());
    keepPlaces();
    return samples_;
}

// The rows whose key is from a on, below b when b is given.
qsizetype TableRows::countKeys(const QByteArray& a, const std::optional<QByteArray>& b) {
    Statement st = db_->prepare(b ? rangeCountSql_ : tailCountSql_);
    st.bindText(1, QByteArrayView(a));
    if (b)
        st.bindText(2, QByteArrayView(*b));
    return st.step() ? st.int64(0) : 0;
}

// The rows before every row of key: the blank headwords and the keys
// below. Counted from the place already counted around it (the start,
// the end, earlier jumps' keys) that the samples tell costs least, in
// steps at each sampled key between, which are kept as places too: the
// next jump nearby counts no more than the rows between two samples.
// Or on to the end in one count, when that costs less still.
qsizetype TableRows::keyRank(const QByteArray& key) {
    if (anchors_.empty()) {
        Statement st = db_->prepare(blanksCountSql_);
        anchors_[QByteArray()] = st.step() ? st.int64(0) : 0;
    }
    const auto above = anchors_.upper_bound(key);
    const auto below = std::prev(above);
    if (below->first == key)
        return below->second;
    const std::vector<QByteArray>& s = samples();
    const auto from = std::upper_bound(s.begin(), s.end(), below->first);
    const auto after = std::upper_bound(s.begin(), s.end(), key);
    const bool toEnd = above == anchors_.end();
    const auto to = toEnd ? s.end() : std::lower_bound(s.begin(), s.end(), above->first);
    // Counting up to a key compares every row with it, about two and a
    // half times the cost of counting on to the end, which compares
    // none; the count of the whole table costs about half of it.
    const qsizetype uncounted = counted_ ? 0 : qsizetype(s.size()) / 2;
    const qsizetype up = 5 * (after - from);
    const qsizetype down = 5 * (to - after) + (toEnd ? 2 * uncounted : 0);
    const qsizetype tail = 2 * ((s.end() - after) + uncounted);
    qsizetype rank;
    if (tail < up && tail < down) {
        rank = count() - countKeys(key, std::nullopt);
    } else if (up <= down) {
        rank = below->second;
        QByteArray at = below->first;
        for (auto it = from; it != after && *it < key; ++it) {
            if (*it == at)
                continue;
            rank += countKeys(at, *it);
            at = *it;
            anchors_[at] = rank;
        }
        rank += countKeys(at, key);
    } else {
        rank = toEnd ? count() : above->second;
        std::optional<QByteArray> at;
        if (!toEnd)
            at = above->first;
        for (auto it = to; it != after;) {
            --it;
            if (at && *it == *at)
                continue;
            rank -= countKeys(*it, at);
            at = *it;
            anchors_[*at] = rank;
        }
        rank -= countKeys(key, at);
    }
    anchors_[key] = rank;
    keepPlaces();
    return rank;
}

// Reads a run around p: from it on, and a screenful or so back, placed
// by the count of the rows before it. Returns p's position.
qsizetype TableRows::settle(const SortPos& p) {
    qsizetype at = keyRank(p.key);
    if (p.rowid != kNoRow) {
        Statement st = db_->prepare(sameKeyCountSql_);
        st.bindText(1, QByteArrayView(p.key));
        st.bindText(2, QByteArrayView(p.word));
        st.bind(3, QVariant(p.rowid));
        at += st.step() ? st.int64(0) : 0;
    }
    run_.reset();
    Run r;
    r.start = at;
    r.first = p;
    r.last = p;
    if (p.rowid != kNoRow)
        --r.last.rowid; // p itself comes first
    run_ = std::move(r);
    readRunOn();
    readRunBack();
    return at;
}

} // namespace store
