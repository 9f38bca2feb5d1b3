#include "meanings.h"

#include "connection.h"
#include "schema.h"
#include "textrules.h"

#include <QElapsedTimer>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace store {
namespace {

constexpr char kEnd = char(0xFF); // ends every field; never in UTF-8

// Asks for large pages under the room reserved for the meanings. Touching a
// hundred megabytes page by page costs a third of the read in page faults;
// in 2 MB pages almost nothing. Only a hint: without it the read is slower.
void preferLargePages([[maybe_unused]] const void* begin, [[maybe_unused]] size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kLarge = uintptr_t(2) << 20;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(begin) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(begin) + bytes) & ~(kLarge - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}

// A field as LIKE reads it; NULL never matches, and neither does an empty
// text a needle of one letter or more.
std::string_view field(const Statement& st, int column) {
    const QByteArrayView b = st.bytes(column);
    return {b.data(), size_t(b.size())};
}

// The first place in [p, end) where n begins, or end. Compares the first and
// last byte of n sixteen places at a time, then the rest where both agree.
const char* find(const char* p, const char* end, std::string_view n) {
    const size_t m = n.size();
    if (size_t(end - p) < m)
        return end;
    if (m == 1) {
        const void* at = std::memchr(p, n[0], size_t(end - p));
        return at ? static_cast<const char*>(at) : end;
    }
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(n[0]);
    const __m128i last = _mm_set1_epi8(n[m - 1]);
    while (size_t(end - p) >= m - 1 + 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + m - 1));
        unsigned mask = unsigned(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask) {
            const int i = __builtin_ctz(mask);
            if (std::memcmp(p + i + 1, n.data() + 1, m - 2) == 0)
                return p + i;
            mask &= mask - 1;
        }
        p += 16;
    }
#endif
    const std::string_view rest(p, size_t(end - p));
    const size_t at = rest.find(n);
    return at == std::string_view::npos ? end : p + at;
}

} // namespace

std::optional<FoldedMeanings::Needle> FoldedMeanings::needle(const QString& searchText) {
    // The bytes the engine's LIKE gets: the text bound as UTF-8.
    const QByteArray bytes = searchText.toUtf8();
    if (bytes.contains('_'))
        return std::nullopt;
    Needle n;
    for (const QByteArray& piece : bytes.split('%')) {
        if (piece.isEmpty())
            continue;
        std::string folded;
        appendLikeFolded(folded, piece.constData(), size_t(piece.size()));
        n.pieces.push_back(std::move(folded));
    }
    if (n.pieces.empty())
        return std::nullopt;
    return n;
}

qint64 FoldedMeanings::estimateBytes(Connection& db) {
    try {
        const QString table = QLatin1String(kTableName);
        const auto range = rowidRange(db, table);
        if (!range)
            return 0;
        const auto [low, high] = *range;
        if (high < low)
            return 0;
        // Rows a span of rowids apart, their meanings' length, times the span.
        constexpr qint64 kSample = 256;
        const qint64 stride = qMax<qint64>(1, (high - low + 1) / kSample);
        Statement row = db.prepare(
            QStringLiteral("SELECT length(CAST(Anlam1 AS BLOB)), length(CAST(Anlam2 AS BLOB)), "
                           "rowid FROM %1 WHERE rowid >= ?1 ORDER BY rowid LIMIT 1")
                .arg(table));
        qint64 bytes = 0, rows = 0;
        for (qint64 at = low; at <= high; at += stride) {
            row.reset();
            row.bind(1, at);
            if (!row.step())
                break;
            bytes += row.int64(0) + row.int64(1) + 2;
            ++rows;
        }
        if (rows == 0)
            return 0;
        // Each row also costs its place in the two lists.
        return (bytes / rows + 12) * ((high - low) / stride + 1) * stride;
    } catch (const Error&) {
        return -1;
    }
}

void FoldedMeanings::Block::add(qint64 id, const char* a1, size_t n1, const char* a2, size_t n2) {
    start.push_back(quint32(text.size()));
    rowid.push_back(id);
    appendLikeFolded(text, a1, n1);
    text += kEnd;
    appendLikeFolded(text, a2, n2);
    text += kEnd;
}

void FoldedMeanings::Block::kill(size_t row) {
    const size_t from = start[row];
    const size_t to = row + 1 < start.size() ? start[row + 1] : text.size();
    std::memset(text.data() + from, kEnd, to - from);
}

void FoldedMeanings::Block::collect(const Needle& needle, std::vector<qint64>& out) const {
    const char* const base = text.data();
    const char* const end = base + text.size();
    const std::string_view first = needle.pieces.front();
    const auto rowEnd = [&](size_t row) {
        return row + 1 < start.size() ? base + start[row + 1] : end;
    };
    size_t row = 0;
    const char* p = base;
    while (p < end) {
        const char* hit = find(p, end, first);
        if (hit == end)
            break;
        while (row + 1 < start.size() && base + start[row + 1] <= hit)
            ++row;
        // The other pieces follow in order within the same field: if they do
        // not after the first piece's first place, they do after no later one.
        const char* fieldEnd = static_cast<const char*>(
            std::memchr(hit, kEnd, size_t(end - hit))); // every field ends so
        const char* q = hit + first.size();
        bool all = true;
        for (size_t i = 1; all && i < needle.pieces.size(); ++i) {
            const std::string_view piece = needle.pieces[i];
            const char* at = find(q, fieldEnd, piece);
            all = at != fieldEnd;
            q = at + piece.size();
        }
        if (all) {
            out.push_back(rowid[row]);
            p = rowEnd(row);
        } else {
            p = fieldEnd + 1;
        }
    }
}

void FoldedMeanings::begin(Connection& db, qint64 expectedBytes) {
    const auto range = rowidRange(db, QLatin1String(kTableName));
    const qint64 rows = range ? range->second - range->first + 1 : 0;
    beginPart(std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(), rows,
              expectedBytes);
}

void FoldedMeanings::beginPart(qint64 first, qint64 last, qint64 expectedRows,
                               qint64 expectedBytes) {
    main_.assign(1, Block{});
    tail_ = {};
    next_ = first;
    last_ = last;
    complete_ = first > last;
    reserve(expectedRows, expectedBytes);
}

// Room made once: growing by copying would hold two copies at a time.
// Room reserved but never written takes no memory.
void FoldedMeanings::reserve(qint64 rows, qint64 expectedBytes) {
    Block& b = main_.back();
    if (rows > 0) {
        b.start.reserve(size_t(rows));
        b.rowid.reserve(size_t(rows));
    }
    if (expectedBytes > 0) {
        b.text.reserve(size_t(expectedBytes + expectedBytes / 4));
        preferLargePages(b.text.data(), b.text.capacity());
    }
}

void FoldedMeanings::append(FoldedMeanings&& later) {
    for (Block& b : later.main_) {
        if (!b.rowid.empty())
            main_.push_back(std::move(b));
    }
    later.main_.assign(1, Block{});
}

bool FoldedMeanings::readMore(Connection& db, qint64 milliseconds) {
    QElapsedTimer timer;
    timer.start();
    // Reset when it goes away: none stays pending between steps.
    Statement rows = db.prepare(QStringLiteral("SELECT rowid, Anlam1, Anlam2 FROM %1 WHERE "
                                               "rowid >= ?1 AND rowid <= ?2 ORDER BY rowid")
                                    .arg(QLatin1String(kTableName)));
    rows.bind(1, next_);
    rows.bind(2, last_);
    Block& block = main_.back();
    for (int n = 1; !complete_; ++n) {
        if (!rows.step()) {
            complete_ = true;
            break;
        }
        const qint64 id = rows.int64(0);
        const std::string_view a1 = field(rows, 1);
        const std::string_view a2 = field(rows, 2);
        block.add(id, a1.data(), a1.size(), a2.data(), a2.size());
        if (block.text.size() > 0xF0000000u)
            throw Error(QStringLiteral("the meanings are too large to hold in memory"));
        complete_ = id == last_;
        next_ = complete_ ? id : id + 1;
        if (milliseconds >= 0 && n % 64 == 0 && timer.elapsed() >= milliseconds)
            break;
    }
    return complete_;
}

bool FoldedMeanings::update(Connection& db, const std::vector<qint64>& rowids) {
    Statement row = db.prepare(QStringLiteral("SELECT Anlam1, Anlam2 FROM %1 WHERE rowid = ?1")
                                   .arg(QLatin1String(kTableName)));
    for (const qint64 id : rowids) {
        for (Block& b : main_) {
            const auto it = std::lower_bound(b.rowid.begin(), b.rowid.end(), id);
            if (it != b.rowid.end() && *it == id)
                b.kill(size_t(it - b.rowid.begin()));
        }
        for (size_t i = 0; i < tail_.rowid.size(); ++i) {
            if (tail_.rowid[i] == id)
                tail_.kill(i);
        }
        row.reset();
        row.bind(1, id);
        if (row.step()) {
            const std::string_view a1 = field(row, 0);
            const std::string_view a2 = field(row, 1);
            tail_.add(id, a1.data(), a1.size(), a2.data(), a2.size());
        }
    }
    // The tail is searched in full; past a small share, read everything.
    size_t held = 0;
    for (const Block& b : main_)
        held += b.text.size();
    return tail_.text.size() <= held / 32 + (1 << 20);
}

std::vector<qint64> FoldedMeanings::matching(const Needle& needle) const {
    std::vector<qint64> out;
    for (const Block& b : main_)
        b.collect(needle, out);
    tail_.collect(needle, out);
    return out;
}

qint64 FoldedMeanings::bytes() const {
    const auto size = [](const Block& b) {
        return qint64(b.text.capacity() + b.start.capacity() * sizeof(quint32) +
                      b.rowid.capacity() * sizeof(qint64));
    };
    qint64 total = size(tail_);
    for (const Block& b : main_)
        total += size(b);
    return total;
}

} // namespace store
