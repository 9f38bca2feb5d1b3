/*
 * Reads and writes the article text of a dictionary, plain, gzip or dictzip. Opening an
 * ArticleFile picks one of two ways: plain and ordinary gzip text is held or mapped as one run of
 * bytes, while a dictzip file stays mapped and gets a list of where its chunks lie. read() then
 * either copies straight from that run or has chunk() inflate the pieces a range touches, keeping
 * the last two inflated. Since those calls change the cache, threads must not share one
 * ArticleFile without a lock. In the other direction, dictzip() compresses chunks on several
 * threads and joins them, in order, behind a header that the reading half can parse.
 */
#include "dictzip.h"

#include "formaterror.h"

#include <QFileInfo>
#include <thread>
#include <zlib.h>

namespace formats {
namespace {

// At this length a chunk that does not compress has 7220 bytes to grow before its size passes the
// 16 bits of a table entry.
constexpr qint64 kChunkLength = 58315; // what dictzip(1) uses
// Bits of the flags byte, the fourth of a gzip header. Each but the text flag announces an
// optional field that parseHeader() must step over.
constexpr int kFlagText = 1, kFlagHeaderCrc = 2, kFlagExtra = 4, kFlagName = 8, kFlagComment = 16;

// Built byte by byte, so neither the machine's byte order nor the alignment of p matters; the
// caller makes sure that two bytes are there.
quint16 le16(const uchar* p) {
    return quint16(p[0] | (p[1] << 8));
}
quint32 le32(const uchar* p) {
    // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would overflow
    // when shifted by 24.
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
void putLe16(QByteArray& out, quint32 v) {
    out.append(char(v & 0xff));
    out.append(char((v >> 8) & 0xff));
}
void putLe32(QByteArray& out, quint32 v) {
    putLe16(out, v & 0xffff);
    putLe16(out, v >> 16);
}

// Both places are filled by one arg() call, so a percent sign and digit inside the path are not
// taken for a place to fill.
Error damaged(const QString& path, const QString& what) {
    return Error(QStringLiteral("%1: damaged compressed file: %2").arg(path, what));
}

// Where the deflate data of a gzip member starts, and its dictzip table if any.
struct GzipHeader {
    qint64 dataStart = 0;
    qint64 chunkLength = 0;
    std::vector<quint16> chunkSizes;
    // Set once a table has been read, even one of no chunks, which is why the ArticleFile
    // constructor also looks at chunkSizes.
    bool dictzip = false;
};

// Walks the optional fields in the order gzip lays them down: extra field, name, comment, header
// checksum. Each length is checked against size before the bytes it covers are read, because p may
// point into a mapping that ends there.
GzipHeader parseHeader(const uchar* p, qint64 size, const QString& path) {
    GzipHeader h;
    // Ten bytes of fixed header and eight of trailer.
    if (size < 18)
        throw damaged(path, QStringLiteral("shorter than a gzip header and trailer"));
    if (p[0] != 0x1f || p[1] != 0x8b || p[2] != 8)
        throw damaged(path, QStringLiteral("not a gzip stream"));
    const int flags = p[3];
    // An unknown flag could stand for a field of unknown length, and the start of the data could
    // then not be found.
    if (flags & ~(kFlagText | kFlagHeaderCrc | kFlagExtra | kFlagName | kFlagComment))
        throw damaged(path, QStringLiteral("unknown gzip header flags"));
    qint64 pos = 10;
    if (flags & kFlagExtra) {
        if (pos + 2 > size)
            throw damaged(path, QStringLiteral("the header's extra field is cut off"));
        const qint64 xlen = le16(p + pos);
        pos += 2;
        if (pos + xlen > size)
            throw damaged(path, QStringLiteral("the header's extra field runs past the end"));
        const qint64 end = pos + xlen;
        // A subfield is two identifying bytes, a 16-bit length and that many bytes of content.
        // Subfields other than the dictzip table are skipped by their length, and fewer than four
        // bytes left over are passed by the jump to end below.
        while (pos + 4 <= end) {
            const qint64 len = le16(p + pos + 2);
            const uchar* field = p + pos + 4;
            if (pos + 4 + len > end)
                throw damaged(path, QStringLiteral("a subfield of the header runs past its end"));
            if (p[pos] == 'R' && p[pos + 1] == 'A') {
                if (len < 6 || le16(field) != 1)
                    throw damaged(path, QStringLiteral("unknown dictzip table version"));
                h.chunkLength = le16(field + 2);
                const qint64 count = le16(field + 4);
                // Version, chunk length and count take six bytes and each chunk two more, so a
                // table of three chunks must be 12 bytes long. This also keeps the loop below
                // inside the subfield.
                if (6 + 2 * count != len)
                    throw damaged(path,
                                  QStringLiteral("the dictzip table's length does not fit its "
                                                 "chunk count"));
                // read() divides by the chunk length.
                if (h.chunkLength == 0 && count > 0)
                    throw damaged(path,
                                  QStringLiteral("the dictzip table gives chunks of no length"));
                h.chunkSizes.reserve(size_t(count));
                for (qint64 i = 0; i < count; ++i)
                    h.chunkSizes.push_back(le16(field + 6 + 2 * i));
                h.dictzip = true;
            }
            pos += 4 + len;
        }
        pos = end;
    }
    for (const int flag : {kFlagName, kFlagComment}) {
        if (!(flags & flag))
            continue;
        while (pos < size && p[pos] != 0)
            ++pos;
        if (pos >= size)
            throw damaged(path, QStringLiteral("the header's name or comment is not ended"));
        ++pos;
    }
    if (flags & kFlagHeaderCrc)
        pos += 2;
    // Eight bytes are the trailer. The constructor relies on this room when it measures chunks
    // against the file's size less eight.
    if (pos + 8 > size)
        throw damaged(path, QStringLiteral("no room for the compressed data and trailer"));
    h.dataStart = pos;
    return h;
}

// Raw inflate of one dictzip chunk into exactly expected bytes.
QByteArray inflateChunk(const uchar* data, qint64 size, qint64 expected, const QString& path,
                        qsizetype index) {
    QByteArray out(qsizetype(expected), Qt::Uninitialized);
    z_stream z{};
    // Negative window bits mean raw deflate data: a chunk has no gzip header or checksum of its
    // own.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw Error(QStringLiteral("%1: cannot start the decompressor").arg(path));
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(size);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(expected);
    const int rc = inflate(&z, Z_SYNC_FLUSH);
    const qint64 produced = qint64(expected) - z.avail_out;
    // A chunk must fill its length with nothing left over; a byte more than
    // expected would show as avail_out 0 with input left.
    bool extra = false;
    // Input left over is not damage by itself, since inflate() can stop at a full buffer before it
    // has read the flush marker that ends the chunk. Only one more byte of output shows that the
    // chunk is too long, so a one-byte buffer is offered to see whether it fills.
    if (rc == Z_OK && z.avail_out == 0 && z.avail_in > 0) {
        char probe;
        z.next_out = reinterpret_cast<Bytef*>(&probe);
        z.avail_out = 1;
        extra = inflate(&z, Z_SYNC_FLUSH) == Z_OK && z.avail_out == 0;
    }
    inflateEnd(&z);
    // Z_STREAM_END is accepted for files whose last chunk also holds the end of the stream.
    if ((rc != Z_OK && rc != Z_STREAM_END) || produced != expected || extra)
        throw damaged(path, QStringLiteral("chunk %1 does not inflate to its %2 bytes")
                                .arg(index + 1)
                                .arg(expected));
    return out;
}

} // namespace

// The compressed file is looked for first and wins when both are there.
QString articlePath(const QString& base, const QString& indexPath) {
    for (const char* suffix : {".dict.dz", ".dict"}) {
        if (QFileInfo(base + QLatin1String(suffix)).isFile())
            return base + QLatin1String(suffix);
    }
    throw Error(QStringLiteral("%1: the articles are missing: neither %2.dict.dz nor %2.dict "
                               "is there")
                    .arg(indexPath, QFileInfo(base).fileName()));
}

QByteArray readWhole(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
    QByteArray data = f.readAll();
    // readAll() has no way to return a failure, so a read that broke off shows only here.
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("%1: %2").arg(path, f.errorString()));
    return data;
}

bool looksGzipped(const QByteArray& data) {
    // The casts matter where char is signed: 0x8b would be negative there and never compare equal.
    return data.size() >= 2 && uchar(data[0]) == 0x1f && uchar(data[1]) == 0x8b;
}

QByteArray gunzip(const QByteArray& data, const QString& what) {
    QByteArray out;
    z_stream z{};
    // Adding 16 makes zlib expect a gzip header and check each member's trailer.
    if (inflateInit2(&z, MAX_WBITS + 16) != Z_OK)
        throw Error(QStringLiteral("%1: cannot start the decompressor").arg(what));
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    int rc = Z_OK;
    for (;;) {
        z.next_out = reinterpret_cast<Bytef*>(buffer.data());
        z.avail_out = uInt(buffer.size());
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer.constData(), buffer.size() - qsizetype(z.avail_out));
        if (rc == Z_STREAM_END) {
            // Another member may follow, as gzip allows.
            if (z.avail_in == 0)
                break;
            // The reset keeps next_in and avail_in, so decoding goes on right after the finished
            // member. Bytes there that are no gzip member make the next inflate() fail, and the
            // whole input is refused.
            if (inflateReset(&z) != Z_OK)
                break;
            continue;
        }
        if (rc != Z_OK) {
            // With no input left and no progress made, the stream ended too early. zlib sets no
            // message for this, so the text about a cut-off stream is used below.
            if (rc == Z_BUF_ERROR && z.avail_in == 0)
                rc = Z_DATA_ERROR; // cut off
            break;
        }
    }
    const char* message = z.msg;
    inflateEnd(&z);
    if (rc != Z_STREAM_END)
        throw damaged(what, rc == Z_DATA_ERROR && message
                                ? QString::fromUtf8(message)
                                : QStringLiteral("the stream is cut off"));
    return out;
}

ArticleFile::ArticleFile(const QString& path) : path_(path), file_(path) {
    if (!file_.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: %2").arg(path, file_.errorString()));
    fileSize_ = file_.size();
    // peek() leaves the position at the start, so the readAll() calls below still get the whole
    // file.
    QByteArray head = file_.peek(2);
    if (!looksGzipped(head)) {
        plain_ = true;
        // An empty file cannot be mapped. It takes the same way as a failed mapping and is read
        // into whole_.
        mapped_ = fileSize_ > 0 ? file_.map(0, fileSize_) : nullptr;
        if (!mapped_) {
            whole_ = file_.readAll();
            if (file_.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("%1: %2").arg(path, file_.errorString()));
        }
        size_ = mapped_ ? fileSize_ : whole_.size();
        return;
    }
    mapped_ = file_.map(0, fileSize_);
    QByteArray copy;
    const uchar* p = mapped_;
    if (!p) {
        copy = file_.readAll();
        p = reinterpret_cast<const uchar*>(copy.constData());
    }
    const GzipHeader h = parseHeader(p, fileSize_, path);
    // A table without chunks offers nothing to seek by, so such a file is inflated whole like
    // plain gzip.
    if (!h.dictzip || h.chunkSizes.empty()) {
        whole_ = gunzip(copy.isEmpty() ? QByteArray::fromRawData(reinterpret_cast<const char*>(p),
                                                                 qsizetype(fileSize_))
                                       : copy,
                        path);
        plain_ = true;
        // Only now may the mapping go: unless a copy was made, gunzip() read its input straight
        // from it. read() prefers mapped_ to whole_, so a pointer left set would make it return
        // compressed bytes.
        file_.unmap(const_cast<uchar*>(mapped_));
        mapped_ = nullptr; // the text is whole_ now
        size_ = whole_.size();
        return;
    }
    // The copy was enough to parse the header, but chunk() inflates from the mapping each time.
    if (!mapped_)
        throw Error(QStringLiteral("%1: cannot map the file").arg(path));
    chunkLength_ = h.chunkLength;
    // The table holds sizes only, so offsets are their running sum. With data starting at 28 and
    // sizes 20000 and 19000, the chunks lie at 28 and 20028. Bytes between the last chunk and the
    // trailer are allowed; dictzip() puts the stream's closing block there.
    qint64 offset = h.dataStart;
    for (const quint16 size : h.chunkSizes) {
        if (offset + size > fileSize_ - 8)
            throw damaged(path, QStringLiteral("the dictzip table points past the end of the file "
                                               "(chunk %1)")
                                    .arg(chunks_.size() + 1));
        chunks_.push_back({offset, size});
        offset += size;
    }
    // The trailer's size, modulo 2^32, settles the last chunk's length.
    const qint64 count = qint64(chunks_.size());
    const quint32 isize = le32(mapped_ + fileSize_ - 4);
    const qint64 before = (count - 1) * chunkLength_;
    // For 120000 bytes in three chunks of 58315, before is 116630 and last is 3370. A trailer size
    // smaller than before wraps round to a huge number, which the next test refuses.
    const qint64 last = qint64(quint32(isize - quint32(before)));
    // A last chunk of no bytes is right only when it is the sole one, as in a file made from empty
    // text.
    if (last > chunkLength_ || (last == 0 && count > 1))
        throw damaged(path,
                      QStringLiteral("the size in the trailer does not fit the dictzip table"));
    size_ = before + last;
}

ArticleFile::~ArticleFile() = default;

// Misses fill the two slots in turn, whichever was used last. A returned reference therefore
// outlives the next miss but not the one after it; read() copies from it before asking for another
// chunk.
const QByteArray& ArticleFile::chunk(qsizetype index) {
    for (int slot = 0; slot < 2; ++slot) {
        if (cached_[slot] == index)
            return cache_[slot];
    }
    const Chunk& c = chunks_[size_t(index)];
    // Every chunk but the last is full; the last has what remains of size_.
    const qint64 expected = qMin(chunkLength_, size_ - qint64(index) * chunkLength_);
    const int slot = nextSlot_;
    nextSlot_ ^= 1;
    // The slot gets its number only after inflateChunk() has returned, so when that throws the
    // slot counts as empty and a later call tries again.
    cached_[slot] = -1;
    cache_[slot] = inflateChunk(mapped_ + c.offset, c.size, expected, path_, index);
    cached_[slot] = index;
    return cache_[slot];
}

QByteArray ArticleFile::read(qint64 offset, qint64 length) {
    // Subtracting from size_ keeps the test from overflowing on a huge length, and offset > size_
    // is ruled out first. An empty range at the very end passes.
    if (offset < 0 || length < 0 || offset > size_ || length > size_ - offset)
        throw Error(QStringLiteral("%1: bytes %2 to %3 lie past the end of the articles (%4 bytes)")
                        .arg(path_)
                        .arg(offset)
                        .arg(offset + length)
                        .arg(size_));
    if (plain_) {
        // This copies the bytes, so the result stays valid after the mapping is gone.
        if (mapped_)
            return QByteArray(reinterpret_cast<const char*>(mapped_ + offset), qsizetype(length));
        return whole_.mid(qsizetype(offset), qsizetype(length));
    }
    QByteArray out;
    out.reserve(qsizetype(length));
    // A range may cross chunks: 30 bytes from offset 58300, in chunks of 58315, take 15 from the
    // end of chunk 0 and 15 from the start of chunk 1. inflateChunk() returns exactly the length
    // asked for, so each turn takes at least one byte and the loop ends.
    while (length > 0) {
        const qsizetype index = qsizetype(offset / chunkLength_);
        const QByteArray& data = chunk(index);
        const qint64 inside = offset - qint64(index) * chunkLength_;
        const qint64 take = qMin(length, qint64(data.size()) - inside);
        out.append(data.constData() + inside, qsizetype(take));
        offset += take;
        length -= take;
    }
    return out;
}

namespace {

// Compresses chunks [first, last) of text with a stream of its own, each
// chunk ending in a full flush. A full flush leaves nothing for the next
// chunk to refer to, so streams made apart join into one.
struct Compressed {
    QByteArray body;
    // One entry for each chunk, in order; dictzip() copies them into the header's table.
    std::vector<quint16> sizes;
    // Failure is passed back as a flag because an exception leaving a thread's function would end
    // the program; dictzip() throws after joining.
    bool ok = true;
};

void compressChunks(const QByteArray& text, qint64 first, qint64 last, int level, Compressed& out) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        out.ok = false;
        return;
    }
    QByteArray buffer(int(deflateBound(&z, kChunkLength) + 64), Qt::Uninitialized);
    // A guess at the compressed size that only saves reallocations.
    out.body.reserve(qsizetype((last - first) * kChunkLength / 3));
    for (qint64 i = first; i < last && out.ok; ++i) {
        const qint64 from = i * kChunkLength;
        const qint64 length = qMin(kChunkLength, qint64(text.size()) - from);
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.constData() + from));
        z.avail_in = uInt(length);
        qint64 produced = 0;
        int rc;
        do {
            z.next_out = reinterpret_cast<Bytef*>(buffer.data());
            z.avail_out = uInt(buffer.size());
            rc = deflate(&z, Z_FULL_FLUSH);
            const qint64 n = buffer.size() - qint64(z.avail_out);
            out.body.append(buffer.constData(), qsizetype(n));
            produced += n;
        } while (z.avail_out == 0 && rc == Z_OK);
        // A larger size would be cut to 16 bits in the table and shift the offsets of all later
        // chunks.
        if (rc != Z_OK || produced > 0xffff)
            out.ok = false;
        out.sizes.push_back(quint16(produced));
    }
    // The stream is dropped unfinished, without a final block, so that the next part can follow
    // it; dictzip() adds the one final block for all parts.
    deflateEnd(&z);
}

} // namespace

QByteArray dictzip(const QByteArray& text, const QString& what, int level) {
    // Rounds up: 120000 bytes make three chunks. Empty text still gets one, so the table is never
    // empty.
    const qint64 count = qMax<qint64>(1, (text.size() + kChunkLength - 1) / kChunkLength);
    const qint64 tableLength = 6 + 2 * count;
    // The extra field's length is 16 bits and includes the subfield's four-byte head. That allows
    // 32762 chunks, or 1910516030 bytes.
    if (4 + tableLength > 0xffff)
        throw Error(QStringLiteral("%1: %2 bytes of articles are more than a dictzip file can "
                                   "index")
                        .arg(what)
                        .arg(text.size()));
    // The chunks are independent, so the processors share them.
    const qint64 threads =
        qBound<qint64>(1, std::thread::hardware_concurrency(), qMin<qint64>(4, count / 8 + 1));
    // Twenty chunks allow at most 20 / 8 + 1 = 3 threads, and an unknown processor count of 0 is
    // raised to 1. The vector gets its full size before any thread starts, since each thread holds
    // a reference to its element.
    std::vector<Compressed> parts(static_cast<size_t>(threads));
    std::vector<std::thread> workers;
    // Neighbouring ranges share their bounds, so no chunk is missed or done twice: 20 chunks on
    // three threads split into 0 to 6, 6 to 13 and 13 to 20, each end excluded. The calling thread
    // does the first range itself.
    for (qint64 t = 1; t < threads; ++t)
        workers.emplace_back(compressChunks, std::cref(text), count * t / threads,
                             count * (t + 1) / threads, level, std::ref(parts[size_t(t)]));
    compressChunks(text, 0, count / threads, level, parts[0]);
    for (std::thread& w : workers)
        w.join();
    QByteArray body;
    std::vector<quint16> sizes;
    // Parts are joined in chunk order, which keeps body and sizes in step.
    for (Compressed& part : parts) {
        if (!part.ok)
            throw Error(QStringLiteral("%1: compressing the articles failed").arg(what));
        body.append(part.body);
        // Frees each part once it is copied, so the compressed text is not held twice to the end.
        part.body = QByteArray();
        sizes.insert(sizes.end(), part.sizes.begin(), part.sizes.end());
    }
    // The stream's last block, empty, after the last chunk and outside the
    // table: readers such as dictd inflate a chunk and expect the stream to
    // go on.
    body.append("\x03\x00", 2);

    QByteArray out;
    // The fixed parts of header and trailer come to 30 bytes, and the table adds two for each
    // chunk.
    out.reserve(body.size() + 32 + 2 * qsizetype(count));
    out.append("\x1f\x8b\x08", 3);
    out.append(char(kFlagExtra));
    putLe32(out, 0); // no time: the same words give the same file
    // gzip's extra-flags byte, where 2 marks the strongest compression.
    out.append(char(level >= 9 ? 2 : 0));
    out.append(char(3)); // Unix
    putLe16(out, quint32(4 + tableLength));
    out.append("RA", 2);
    putLe16(out, quint32(tableLength));
    putLe16(out, 1);
    putLe16(out, quint32(kChunkLength));
    putLe16(out, quint32(count));
    for (const quint16 size : sizes)
        putLe16(out, size);
    out.append(body);
    // Checksum and size are those of the whole uncompressed text, so ordinary gzip tools can
    // unpack the file too.
    putLe32(out, quint32(crc32_z(0, reinterpret_cast<const Bytef*>(text.constData()),
                                 size_t(text.size()))));
    // The ArticleFile constructor works out the last chunk's length from this number.
    putLe32(out, quint32(quint64(text.size()) & 0xffffffffu));
    return out;
}

} // namespace formats
