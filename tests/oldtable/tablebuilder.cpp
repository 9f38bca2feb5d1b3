/*
 * Builds table images in memory, byte by byte, and writes them to disk on request. buildTable
 * fills most of the header from the field list, then turns the values into fixed-size rows; a memo
 * value too long for its row goes through MemoFile, which hands back the address the row stores.
 * The rows are then cut into data blocks linked by number, and the block numbers enter the header
 * last, once the chain is known. writeTable saves the table and memo images under one name.
 */
#include "tablebuilder.h"

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <stdexcept>

namespace oldtabletest {

namespace {

constexpr int kMbBlock = 4096;
constexpr int kSharedLimit = 2048;
constexpr int kSlotTable = 12;
constexpr int kSlots = 64;
// The slots end at 12 + 64 * 5 = 332 (0x14C). Data starts at the next multiple of 16, because a
// slot gives its offset in 16-byte units.
constexpr int kSharedDataStart = 0x150; // after the 64 five-byte slots

void put16(QByteArray& b, qsizetype at, quint16 v) {
    qToLittleEndian(v, reinterpret_cast<uchar*>(b.data() + at));
}
void put32(QByteArray& b, qsizetype at, quint32 v) {
    qToLittleEndian(v, reinterpret_cast<uchar*>(b.data() + at));
}

class MemoFile {
public:
    MemoFile() : bytes_(kMbBlock, '\0') {
        // Header block: type 0, one 4 KB unit, then the allocation sizes.
        put16(bytes_, 0x01, 1);
        put16(bytes_, 0x0B, kMbBlock);
        put16(bytes_, 0x0D, kMbBlock);
        bytes_[0x10] = 0x10;
        put16(bytes_, 0x11, kSlots);
        put16(bytes_, 0x13, kSharedLimit);
    }

    // Stores text and returns its address for the record.
    quint32 store(const QByteArray& text) {
        // Counted up before writing, so that the number stored with the text and the one the
        // caller reads from modification() right afterwards agree. Text of exactly 2048 bytes is
        // still shared: its 128 units fit the slot's one-byte count.
        ++modification_;
        if (text.size() > kSharedLimit)
            return storeSingle(text);
        return storeShared(text);
    }

    quint16 modification() const { return modification_; }
    const QByteArray& bytes() const { return bytes_; }

private:
    quint32 storeSingle(const QByteArray& text) {
        const qsizetype start = bytes_.size();
        // Rounds up the nine-byte block header plus the text: 6000 bytes give (6009 + 4095) / 4096
        // = 2 units.
        const qsizetype units = (9 + text.size() + kMbBlock - 1) / kMbBlock;
        bytes_.append(QByteArray(units * kMbBlock, '\0'));
        bytes_[start] = 2;
        put16(bytes_, start + 1, quint16(units));
        put32(bytes_, start + 3, quint32(text.size()));
        put16(bytes_, start + 7, modification_);
        std::copy(text.begin(), text.end(), bytes_.begin() + start + 9);
        // Blocks start at multiples of 4096, which leaves the low byte free. 0xFF there cannot be
        // mistaken for a slot, as slots end at 63; a block at 0x1000 gives 0x10FF.
        return quint32(start) | 0xFF;
    }

    quint32 storeShared(const QByteArray& text) {
        const qsizetype units = (text.size() + 15) / 16;
        // A new block starts when none is open, the slots are used up or the text does not fit.
        // Blocks of single texts may come in between without closing the open one, since shared_
        // keeps its offset.
        if (shared_ < 0 || slot_ == kSlots || next_ + units * 16 > kMbBlock) {
            shared_ = bytes_.size();
            bytes_.append(QByteArray(kMbBlock, '\0'));
            bytes_[shared_] = 3;
            put16(bytes_, shared_ + 1, 1);
            slot_ = 0;
            next_ = kSharedDataStart;
        }
        const qsizetype entry = shared_ + kSlotTable + 5 * slot_;
        bytes_[entry] = char(next_ / 16);
        bytes_[entry + 1] = char(units);
        put16(bytes_, entry + 2, modification_);
        // With the unit count this gives the exact length: 70 bytes are 5 units and remainder 6,
        // so (5 - 1) * 16 + 6. Remainder 0 stands for a full last unit.
        bytes_[entry + 4] = char(text.size() % 16);
        std::copy(text.begin(), text.end(), bytes_.begin() + shared_ + next_);
        next_ += units * 16;
        return quint32(shared_) | quint32(slot_++);
    }

    QByteArray bytes_;
    quint16 modification_ = 0;
    qsizetype shared_ = -1;
    int slot_ = 0;
    qsizetype next_ = 0;
};

} // namespace

TableImage buildTable(const TableSpec& layout) {
    const int n = int(layout.fields.size());
    int recordSize = 0;
    for (const FieldDef& f : layout.fields)
        recordSize += f.size;
    const int blockSize = layout.blockKb * 1024;
    // Six bytes of a block go to its header. A given recordsPerBlock is used as it is, so the
    // caller must choose a count that fits.
    const int perBlock =
        layout.recordsPerBlock > 0 ? layout.recordsPerBlock : (blockSize - 6) / recordSize;
    const bool secondPart = layout.versionId >= 5;
    const int fieldInfoAt = secondPart ? 0x78 : 0x58;

    QByteArray header(layout.headerSize, '\0');
    put16(header, 0x00, quint16(recordSize));
    put16(header, 0x02, quint16(layout.headerSize));
    header[0x04] = 2;
    header[0x05] = char(layout.blockKb);
    put32(header, 0x06, quint32(layout.records.size()));
    put16(header, 0x21, quint16(n));
    header[0x39] = char(layout.versionId);
    if (secondPart) {
        // From version 5 on, 0x25 holds a fixed marker and the encryption value moves to 0x5C, in
        // the part older headers lack. A nonzero value merely marks the table; the rows stay
        // plain.
        put32(header, 0x25, 0xFF00FF00u);
        put32(header, 0x5C, layout.encrypted ? 0x5EC2E7u : 0);
        put16(header, 0x6A, quint16(layout.codePage));
    } else {
        put32(header, 0x25, layout.encrypted ? 0x5EC2E7u : 0);
    }
    qsizetype at = fieldInfoAt;
    for (const FieldDef& f : layout.fields) {
        header[at++] = char(f.type);
        header[at++] = char(f.size);
    }
    at += 4 + 4 * n; // table name pointer and field name pointers, only used in memory
    const QByteArray tableName = "lekvor_tablo";
    std::copy(tableName.begin(), tableName.end(), header.begin() + at);
    // The names follow the table name's slot. With six fields in version 12 they start at 120 + 12
    // + 28 + 261 = 421.
    at += layout.versionId >= 12 ? 261 : 79;
    for (const FieldDef& f : layout.fields) {
        std::copy(f.name.begin(), f.name.end(), header.begin() + at);
        at += f.name.size() + 1;
    }
    for (int i = 0; i < n; ++i) {
        put16(header, at, quint16(i + 1));
        at += 2;
    }
    if (at > layout.headerSize)
        throw std::logic_error("header too small for the fields");

    // Records, with memos moved to the memo file where they do not fit.
    MemoFile memo;
    bool memoUsed = false;
    std::vector<QByteArray> rows;
    for (const auto& values : layout.records) {
        QByteArray row(recordSize, '\0');
        qsizetype offset = 0;
        for (int i = 0; i < n; ++i) {
            const FieldDef& f = layout.fields[size_t(i)];
            const QByteArray& v = values[size_t(i)];
            if (f.type == kMemo || f.type == kFmtMemo || f.type == kBlob) {
                // A memo field ends in ten bytes: address, length and modification number. The
                // leading part is filled either way, and a value longer than it is stored whole in
                // the memo file, not just its tail.
                const int leader = f.size - 10;
                std::copy_n(v.begin(), std::min<qsizetype>(v.size(), leader), row.begin() + offset);
                quint32 address = 0;
                quint16 modification = 0;
                if (v.size() > leader) {
                    address = memo.store(v);
                    modification = memo.modification();
                    memoUsed = true;
                }
                put32(row, offset + leader, address);
                put32(row, offset + leader + 4, quint32(v.size()));
                put16(row, offset + leader + 8, modification);
            } else {
                std::copy_n(v.begin(), std::min<qsizetype>(v.size(), f.size), row.begin() + offset);
            }
            offset += f.size;
        }
        rows.push_back(row);
    }

    // Data blocks in chain order, then placed in the file.
    std::vector<std::vector<QByteArray>> chain;
    if (layout.emptyBlockFirst)
        chain.emplace_back();
    for (size_t i = 0; i < rows.size(); i += size_t(perBlock))
        chain.emplace_back(rows.begin() + qsizetype(i),
                           rows.begin() + qsizetype(std::min(rows.size(), i + size_t(perBlock))));
    const int blocks = int(chain.size());
    // Block numbers count from 1, and 0 stands for no block. Reversed, a chain of four gets the
    // numbers 4, 3, 2, 1.
    auto fileNumber = [&](int k) { return layout.reverseBlocks ? blocks - k : k + 1; };
    QByteArray data(qsizetype(blocks) * blockSize, '\0');
    for (int k = 0; k < blocks; ++k) {
        const qsizetype start = qsizetype(fileNumber(k) - 1) * blockSize;
        put16(data, start, quint16(k + 1 < blocks ? fileNumber(k + 1) : 0));
        put16(data, start + 2, quint16(k > 0 ? fileNumber(k - 1) : 0));
        const auto& records = chain[size_t(k)];
        // This is the offset of the last record, so 20 records of 101 bytes give 1919. Casting to
        // a signed type before subtracting lets an empty block give -101.
        put16(data, start + 4, quint16(qint16((qsizetype(records.size()) - 1) * recordSize)));
        qsizetype at2 = start + 6;
        for (const QByteArray& r : records) {
            std::copy(r.begin(), r.end(), data.begin() + at2);
            at2 += r.size();
        }
    }
    put16(header, 0x0A, quint16(blocks + 1));
    put16(header, 0x0C, quint16(blocks));
    put16(header, 0x0E, quint16(blocks > 0 ? fileNumber(0) : 0));
    put16(header, 0x10, quint16(blocks > 0 ? fileNumber(blocks - 1) : 0));

    // MemoFile holds a header block from the start, so memoUsed, not the size, tells whether a
    // memo image is needed.
    return {header + data, memoUsed ? memo.bytes() : QByteArray()};
}

QString writeTable(const TableImage& image, const QString& dir, const QString& name) {
    const QString dbPath = QDir(dir).filePath(name + QStringLiteral(".DB"));
    auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            throw std::runtime_error("cannot write " + path.toStdString());
    };
    write(dbPath, image.db);
    if (!image.mb.isEmpty())
        write(QDir(dir).filePath(name + QStringLiteral(".MB")), image.mb);
    return dbPath;
}

} // namespace oldtabletest
