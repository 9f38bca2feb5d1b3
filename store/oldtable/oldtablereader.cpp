// Layout notes, from the published descriptions of the format and from
// tables examined byte by byte:
//
// .DB file: a header of headerSize bytes, then data blocks of blockKb KB
// numbered from 1. Header (little-endian): 0x00 record size, 0x02 header
// size, 0x04 file type (0 keyed table, 2 unkeyed table), 0x05 block size in
// KB, 0x06 record count, 0x0E first block, 0x21 field count, 0x25 first
// password word, 0x39 version id (3 = 3.0, 4 = 3.5, 5-9 = 4.x, 10-11 = 5.x,
// 12 = 7.x). From 4.x on a second part follows at 0x58 (0x5C second password
// word, 0x6A code page) and the field list starts at 0x78, else at 0x58.
// Field list: type and size byte per field; then a 4-byte table name
// pointer, a 4-byte name pointer per field, the table name (261 bytes in
// 7.x, else 79) and the field names, each ending in a NUL.
// Data block: next block, previous block, then the offset of its last
// record (negative when it holds none), then the records.
//
// Memo fields: the leading size - 10 bytes of the text, then the address of
// the text in the .MB file (0 when it all fits in the record), its length
// and a modification number. The .MB file holds the whole text, not only
// the part beyond the record. Its blocks are 4 KB: the address's low byte
// is a slot number and the rest the block's file offset. A block of type 2
// holds one text after a 9-byte header (type, 4 KB count, length, number);
// a block of type 3 is shared by small texts, found through a 64-slot table
// at offset 12 (offset / 16, length in 16-byte units, number, length % 16).
#include "store/oldtable/oldtablereader.h"

#include "store/oldtable/codepages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <cstring>
#include <vector>

namespace oldtable {

using store::Error;

namespace {

// Three 16-bit words stand before the records of a data block, so a 4 KB block has 4096 - 6 = 4090
// bytes for them.
constexpr int kBlockHeader = 6;
constexpr int kMbBlock = 4096;
constexpr int kMemoTail = 10; // address, length, modification number
constexpr int kSlots = 64;
// The table's 64 entries of 5 bytes run from byte 12 of a shared block up to byte 332.
constexpr int kSlotTable = 12;
// One type byte, two for the count of 4 KB units, four for the length and two for the number: 1 +
// 2 + 4 + 2 = 9.
constexpr int kSingleHeader = 9;
// Used when neither the caller nor the header names a code page; headers with a version id below 5
// are not asked for one.
constexpr int kDefaultCodePage = 437;

// The types the three wanted fields may have. Other columns may be of any type knownFieldType()
// accepts, since they are only stepped over.
enum FieldType : uchar { kAlpha = 0x01, kMemo = 0x0C, kFmtMemo = 0x0E };
enum MbBlockType : uchar { kSingleBlock = 2, kSharedBlock = 3 };

// These readers go byte by byte where needed, so the address may be unaligned (the field count
// lies at 0x21) and the host may have either byte order.
quint16 u16(const uchar* p) {
    return qFromLittleEndian<quint16>(p);
}
qint16 i16(const uchar* p) {
    return qFromLittleEndian<qint16>(p);
}
quint32 u32(const uchar* p) {
    return qFromLittleEndian<quint32>(p);
}
qint32 i32(const uchar* p) {
    return qFromLittleEndian<qint32>(p);
}

// Gives the version times ten, or 0 for an unknown id, which headerProblem() takes as a reason to
// refuse the file. Ids 5 to 9 all give 40.
int formatVersionOf(int id) {
    if (id == 3)
        return 30;
    if (id == 4)
        return 35;
    if (id >= 5 && id <= 9)
        return 40;
    if (id == 10 || id == 11)
        return 50;
    if (id == 12)
        return 70;
    return 0;
}

// A plausibility test for the whole field list, wider than what the reader can decode: a table
// with number or date columns is still readable as long as the three wanted fields are text.
bool knownFieldType(uchar t) {
    return (t >= 0x01 && t <= 0x06) || t == 0x09 || (t >= 0x0C && t <= 0x10) ||
           (t >= 0x14 && t <= 0x18);
}

struct Header {
    int recordSize = 0;
    int headerSize = 0;
    int fileType = 0;
    int blockKb = 0;
    // The header's own claim, kept only for headerRecordCount(). Reading relies on the counts
    // found in the data blocks instead.
    qint64 numRecords = 0;
    int firstBlock = 0;
    int numFields = 0;
    int versionId = 0;
    // 0 when the header names none or the bytes given end before that word; setup() then falls
    // back to the default.
    int codePage = 0;
    // Not treated as a problem by headerProblem(), so a protected table is still recognised as a
    // table and setup() can refuse it with a message of its own.
    bool encrypted = false;
    int fieldInfoAt = 0;
};

// Checks the fixed part of a header and, where the bytes reach, the field
// list. Returns an empty string when it reads as a data table.
QString headerProblem(const uchar* p, qint64 n, Header& h) {
    // The fixed part ends at 0x58, so the reads up to the next length check need no further test.
    // The bytes may be just the beginning of a file; whether the whole header is there is checked
    // in setup().
    if (n < 0x58)
        return QStringLiteral("the file is too short for a table header: it is truncated");
    h.recordSize = u16(p + 0x00);
    h.headerSize = u16(p + 0x02);
    h.fileType = p[0x04];
    h.blockKb = p[0x05];
    h.numRecords = i32(p + 0x06);
    h.firstBlock = u16(p + 0x0E);
    // Read as signed, so a word of 0xFFFF becomes -1 and is refused by the range check below.
    h.numFields = i16(p + 0x21);
    h.versionId = p[0x39];
    if (h.fileType != 0 && h.fileType != 2)
        return QStringLiteral("not a data table (file type %1)").arg(h.fileType);
    if (formatVersionOf(h.versionId) == 0)
        return QStringLiteral("unknown table format version (id %1)").arg(h.versionId);
    switch (h.blockKb) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 8:
    case 16:
    case 32:
        break;
    default:
        return QStringLiteral("a block size of %1 KB is not one the format allows").arg(h.blockKb);
    }
    if (h.numFields < 1 || h.numFields > 255)
        return QStringLiteral("the header claims %1 fields").arg(h.numFields);
    // The lower limit also matters later: walkChain() divides by the record size. In a 1 KB block
    // the largest record is 1024 - 6 = 1018 bytes.
    if (h.recordSize < 1 || h.recordSize > h.blockKb * 1024 - kBlockHeader)
        return QStringLiteral("a record of %1 bytes does not fit a block of %2 KB")
            .arg(h.recordSize)
            .arg(h.blockKb);
    const bool secondPart = h.versionId >= 5;
    h.fieldInfoAt = secondPart ? 0x78 : 0x58;
    // Each field takes a type and a size byte, so three fields listed from 0x78 (120) need a
    // header of at least 126 bytes.
    if (h.headerSize < h.fieldInfoAt + 2 * h.numFields)
        return QStringLiteral("the header size %1 is too small for %2 fields")
            .arg(h.headerSize)
            .arg(h.numFields);
    const quint32 password1 = u32(p + 0x25);
    // From 4.x on the first word holds this fixed value and the second one
    // tells whether there is a password.
    h.encrypted = password1 != 0 && password1 != 0xFF00FF00u;
    // The code page word at 0x6A ends at 0x6C; with fewer bytes the second part is left unread.
    if (secondPart && n >= 0x6C) {
        h.encrypted = h.encrypted || u32(p + 0x5C) != 0;
        h.codePage = u16(p + 0x6A);
    }
    // Skipped when the bytes end before the list does. For a table that setup() accepts it has
    // run, because the list lies within headerSize and headerSize within the file.
    if (n >= h.fieldInfoAt + 2 * h.numFields) {
        int sum = 0;
        for (int i = 0; i < h.numFields; ++i) {
            const uchar type = p[h.fieldInfoAt + 2 * i];
            const uchar size = p[h.fieldInfoAt + 2 * i + 1];
            if (!knownFieldType(type) || size == 0)
                return QStringLiteral("field %1 has an unknown type (0x%2) or no size")
                    .arg(i + 1)
                    .arg(type, 2, 16, QLatin1Char('0'));
            sum += size;
        }
        // With the sizes adding up to the record size, each field's offset plus size stays inside
        // the record, which readField() relies on.
        if (sum != h.recordSize)
            return QStringLiteral("the header's record size %1 does not match its fields, "
                                  "which take %2 bytes")
                .arg(h.recordSize)
                .arg(sum);
    }
    return {};
}

// One of the wanted columns: its place in a record is filled in by readFieldNames(), and an offset
// of -1 means not found yet.
struct Field {
    const char* name;
    int offset = -1;
    int size = 0;
    uchar type = 0;
};

// A data block in reading order, with its number in the file (from 1) and its count of records,
// which may be 0.
struct Block {
    quint16 number;
    int count;
};

// The .MB file's name beside the .DB file, whatever the case of its letters.
QString findMemoFile(const QString& dbPath) {
    const QFileInfo info(dbPath);
    const QString base = info.completeBaseName();
    const QDir dir = info.absoluteDir();
    // Two direct tries settle the plain spellings without listing the directory. The listing below
    // finds mixed ones such as "Words.Mb" where file names are case-sensitive.
    for (const char* ext : {".MB", ".mb"}) {
        const QString candidate = dir.filePath(base + QLatin1String(ext));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    const QString wanted = base + QStringLiteral(".mb");
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString& name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    }
    return {};
}

} // namespace

// Works on the beginning of a file as well as on all of it: 0x58 bytes are the least, and more
// bytes allow more checks. A password or a cut-off end does not make the answer false.
bool looksLikeOldTable(const QByteArray& header) {
    Header h;
    const auto* p = reinterpret_cast<const uchar*>(header.constData());
    return headerProblem(p, header.size(), h).isEmpty();
}

// Everything that belongs to one open table. It is built and set up apart and handed to the reader
// only when that succeeded, so an Impl held by the reader has a checked header, three located
// fields and a checked block chain.
struct OldTableReader::Impl {
    QString dbName;
    QString mbName;
    QString dbPath; // empty for images
    QFile dbFile;
    QFile mbFile;
    // Owns the bytes when they were given as an image or the file could not be mapped; empty when
    // the file is mapped.
    QByteArray dbBytes;
    QByteArray mbBytes;
    // Points into the mapping of dbFile or into dbBytes, so it is valid only as long as that
    // member is left alone. The same goes for mb with mbFile and mbBytes.
    const uchar* db = nullptr;
    qint64 dbSize = 0;
    const uchar* mb = nullptr;
    qint64 mbSize = 0;
    // The memo file is looked for when the first text needs it, and the outcome is kept for the
    // records after it.
    enum class Memo { NotLooked, Present, Missing } memoFile = Memo::NotLooked;

    Header h;
    int blockSize = 0;
    // The code page in use, which may differ from h.codePage when the caller overrides it.
    int codePage = 0;
    const HighHalf* table = nullptr;
    // The order is fixed: next() puts these into kelime, anlam1 and anlam2 by index.
    Field fields[3] = {{"Kelime"}, {"Anlam1"}, {"Anlam2"}};

    // The blocks in the order of their links, which need not be the order of their numbers.
    std::vector<Block> chain;
    qint64 total = 0;
    // The place of the next record: an index into chain, then the record's index within that
    // block.
    size_t blockIndex = 0;
    int inBlock = 0;
    // Counts from 1 and is raised before the record is read, so that messages name the record
    // being read.
    qint64 recordNo = 0;

    // Being noreturn, the fail functions can end a path of a function that must return a value, as
    // at the end of memoBytes().
    [[noreturn]] void fail(const QString& what) const {
        throw Error(QStringLiteral("%1: %2").arg(dbName, what));
    }
    [[noreturn]] void failRecord(const QString& what) const {
        fail(QStringLiteral("record %1: %2").arg(recordNo).arg(what));
    }
    [[noreturn]] void failMemo(const Field& f, const QString& what) const {
        throw Error(QStringLiteral("%1: record %2: the memo of field %3 %4")
                        .arg(mbName)
                        .arg(recordNo)
                        .arg(QLatin1String(f.name), what));
    }

    // Maps the file and, where mapping fails, reads it whole into bytes. An empty file leaves data
    // null with size 0, so users must look at the size before the first byte, as headerProblem()
    // and ensureMemoFile() do.
    void load(QFile& file, QByteArray& bytes, const uchar*& data, qint64& size, const QString& path,
              const QString& name) {
        file.setFileName(path);
        if (!file.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("%1: cannot open: %2").arg(name, file.errorString()));
        size = file.size();
        data = size > 0 ? file.map(0, size) : nullptr;
        if (!data && size > 0) {
            bytes = file.readAll();
            // A short read would leave size larger than the buffer, and the bounds checks made
            // against size would then let reads run past it.
            if (bytes.size() != size)
                throw Error(QStringLiteral("%1: cannot read: %2").arg(name, file.errorString()));
            data = reinterpret_cast<const uchar*>(bytes.constData());
        }
    }

    void setup(int codePageOverride);
    void readFieldNames();
    void walkChain();
    void ensureMemoFile();
    const uchar* memoBytes(const Field& f, quint32 address, qint32 length);
    void readField(const Field& f, const uchar* record, QString& out);
    void decode(const Field& f, const uchar* bytes, qint64 n, bool memo, QString& out) const;
};

// The order counts: the header is checked before its values are used, and the block size is set
// before walkChain() divides by it. Any failure throws.
void OldTableReader::Impl::setup(int codePageOverride) {
    const QString problem = headerProblem(db, dbSize, h);
    if (!problem.isEmpty())
        fail(problem);
    // headerProblem() accepts a mere beginning of a file. From here on, reads below headerSize are
    // within the bytes held.
    if (h.headerSize > dbSize)
        fail(QStringLiteral("the file ends inside its header: it is truncated"));
    if (h.encrypted)
        fail(QStringLiteral("the table is protected by a password (encrypted); save it "
                            "without a password before reading it"));
    blockSize = h.blockKb * 1024;

    // The caller's choice comes first, then the header's, then the default: override 857 with a
    // header of 1254 gives 857, override 0 gives 1254, and with neither it is 437.
    codePage = codePageOverride != 0 ? codePageOverride
                                     : (h.codePage != 0 ? h.codePage : kDefaultCodePage);
    table = highHalfOf(codePage);
    if (!table) {
        QStringList known;
        for (int cp : supportedCodePages())
            known.append(QString::number(cp));
        const QString which = codePageOverride != 0 ? QStringLiteral("the code page %1")
                                                    : QStringLiteral("the table's code page %1");
        fail(QStringLiteral("%1 is not supported; name one of %2 to read it with")
                 .arg(which.arg(codePage), known.join(QStringLiteral(", "))));
    }
    readFieldNames();
    walkChain();
}

// Goes through the type and size list and the name list side by side, adding up sizes to get each
// column's offset, and notes the three wanted columns.
void OldTableReader::Impl::readFieldNames() {
    const int n = h.numFields;
    const int tableNameSize = h.versionId >= 12 ? 261 : 79;
    // The names follow the type and size pairs, the table name pointer, the name pointers and the
    // table name. For version id 12 and three fields: 120 + 6 + 4 + 12 + 261 = 403.
    qint64 pos = h.fieldInfoAt + 2 * n + 4 + 4 * qint64(n) + tableNameSize;
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        const uchar type = db[h.fieldInfoAt + 2 * i];
        const int size = db[h.fieldInfoAt + 2 * i + 1];
        // Tested before each name, since headerSize - pos would otherwise wrap to a huge length
        // when turned into size_t for the search below.
        if (pos >= h.headerSize)
            fail(QStringLiteral("the field names run past the end of the header"));
        const auto* start = reinterpret_cast<const char*>(db + pos);
        const void* end = std::memchr(start, 0, size_t(h.headerSize - pos));
        if (!end)
            fail(QStringLiteral("the field names run past the end of the header"));
        const auto length = static_cast<const char*>(end) - start;
        // Wraps the header's bytes without copying them; it is needed only for the comparison
        // below.
        const QByteArray name = QByteArray::fromRawData(start, length);
        for (Field& f : fields) {
            // The first column of a name wins; a later one of the same name is ignored.
            if (f.offset < 0 && name.compare(f.name, Qt::CaseInsensitive) == 0) {
                f.offset = offset;
                f.size = size;
                f.type = type;
            }
        }
        pos += length + 1;
        // Advances for unwanted columns too, as fields lie back to back in a record: sizes 30, 4
        // and 250 give the offsets 0, 30 and 34.
        offset += size;
    }
    for (const Field& f : fields) {
        const QString name = QLatin1String(f.name);
        if (f.offset < 0)
            fail(QStringLiteral("the table has no field %1").arg(name));
        if (f.type != kAlpha && f.type != kMemo && f.type != kFmtMemo)
            fail(QStringLiteral("field %1 is not text (field type 0x%2)")
                     .arg(name)
                     .arg(f.type, 2, 16, QLatin1Char('0')));
        // Keeps the leader length in readField() from going negative.
        if (f.type != kAlpha && f.size < kMemoTail)
            fail(QStringLiteral("field %1 is too small for a memo (%2 bytes)")
                     .arg(name)
                     .arg(f.size));
    }
}

// Follows the next-block links from the first block until a link of 0, checking each block and
// noting its record count. All checks on block positions are made here, so next() can compute
// record addresses without any.
void OldTableReader::Impl::walkChain() {
    // Rounded down, so a cut-off last block does not count. With a header of 2048 bytes, blocks of
    // 4096 and a file of 9000 bytes it is 6952 / 4096 = 1.
    const qint64 wholeBlocks = (dbSize - h.headerSize) / blockSize;
    // One flag for each value a 16-bit block number can take, so no link can index past the end.
    std::vector<bool> seen(65536, false);
    int number = h.firstBlock;
    while (number != 0) {
        // Without this a damaged link back to an earlier block would keep the loop going without
        // end.
        if (seen[size_t(number)])
            fail(QStringLiteral("the chain of data blocks loops back to block %1").arg(number));
        seen[size_t(number)] = true;
        if (number > wholeBlocks) {
            // Tells a cut-off file from a bad link. In the 9000-byte example block 2 starts at
            // 6144, inside the file, so the file is truncated; block 3 would start at 10240,
            // outside it.
            const qint64 start = h.headerSize + qint64(number - 1) * blockSize;
            if (start < dbSize)
                fail(QStringLiteral("the file ends inside data block %1: it is truncated")
                         .arg(number));
            fail(QStringLiteral("a link to data block %1 points outside the file, which holds "
                                "%2 blocks")
                     .arg(number)
                     .arg(wholeBlocks));
        }
        const uchar* block = db + h.headerSize + qint64(number - 1) * blockSize;
        // Counted from the first record, not from the start of the block. With 100-byte records 0
        // means one record, 200 means three, and a negative value an empty block.
        const int lastOffset = i16(block + 4);
        int count = 0;
        if (lastOffset >= 0) {
            if (lastOffset % h.recordSize != 0)
                fail(QStringLiteral("data block %1 gives its last record at offset %2, which is "
                                    "not a whole number of %3-byte records")
                         .arg(number)
                         .arg(lastOffset)
                         .arg(h.recordSize));
            count = lastOffset / h.recordSize + 1;
            if (kBlockHeader + qint64(count) * h.recordSize > blockSize)
                fail(QStringLiteral("data block %1 claims %2 records, more than it can hold")
                         .arg(number)
                         .arg(count));
        }
        // Empty blocks are kept as well; next() passes over them.
        chain.push_back({quint16(number), count});
        total += count;
        number = u16(block);
    }
}

// Called only for a text that has an address in the memo file, so a table whose texts all fit in
// its records can be read without one.
void OldTableReader::Impl::ensureMemoFile() {
    if (memoFile != Memo::NotLooked)
        return;
    // Set ahead of the search, so that the early returns below leave it as the answer.
    memoFile = Memo::Missing;
    if (!dbPath.isEmpty()) {
        const QString path = findMemoFile(dbPath);
        if (path.isEmpty())
            return;
        // Replaces the name assumed by open() with the spelling found, for use in messages.
        mbName = QDir::toNativeSeparators(path);
        load(mbFile, mbBytes, mb, mbSize, path, mbName);
    } else if (!mb) {
        return;
    }
    // The size is tested first because mb is null for an empty file. The file must begin with a
    // block of type 0, its header.
    if (mbSize == 0 || mb[0] != 0)
        throw Error(QStringLiteral("%1: not a memo file: its header block is missing").arg(mbName));
    memoFile = Memo::Present;
}

// Finds a text in the memo file and returns a pointer into the file's bytes, with length bytes
// there inside both the block and the file. The length must be above 0, which readField() has seen
// to. Damage of any kind throws, naming the record and the field.
const uchar* OldTableReader::Impl::memoBytes(const Field& f, quint32 address, qint32 length) {
    ensureMemoFile();
    if (memoFile == Memo::Missing)
        throw Error(QStringLiteral("%1: the memo file is missing, but record %2 keeps the text "
                                   "of field %3 there")
                        .arg(mbName)
                        .arg(recordNo)
                        .arg(QLatin1String(f.name)));
    // Address 0x3005 gives the block at 0x3000 and slot 5. The slot is used for shared blocks
    // only.
    const qint64 start = address & ~quint32(0xFF);
    const int slot = int(address & 0xFF);
    const QString outside = QStringLiteral("points outside the file (offset %1, file size %2)")
                                .arg(address)
                                .arg(mbSize);
    // The type byte and the two-byte count must be in the file before they are read.
    if (start + 3 > mbSize)
        failMemo(f, outside);
    const uchar type = mb[start];
    const qint64 extent = qint64(u16(mb + start + 1)) * kMbBlock;
    if (type == kSingleBlock) {
        if (start + kSingleHeader > mbSize)
            failMemo(f, outside);
        // The length is kept both in the record and in the block; if they differ, the address
        // leads to some other text or one of the two is damaged.
        const quint32 stored = u32(mb + start + 3);
        if (stored != quint32(length))
            failMemo(
                f,
                QStringLiteral("is %1 bytes long, but its block holds %2").arg(length).arg(stored));
        // Two separate limits: a block may claim more room than a cut-off file has left. The sums
        // are made in 64 bits, so a large length cannot overflow them.
        if (kSingleHeader + qint64(length) > extent || start + kSingleHeader + length > mbSize)
            failMemo(f, QStringLiteral("runs past the end of its block or of the file"));
        return mb + start + kSingleHeader;
    }
    if (type == kSharedBlock) {
        if (slot >= kSlots)
            failMemo(f, QStringLiteral("points to slot %1 of a shared block, which has %2")
                            .arg(slot)
                            .arg(kSlots));
        // Slot 5 has its entry at 12 + 5 * 5 = 37 bytes into the block.
        const qint64 entry = start + kSlotTable + 5 * slot;
        if (entry + 5 > mbSize)
            failMemo(f, outside);
        const qint64 offset = qint64(mb[entry]) * 16;
        const qint64 units = mb[entry + 1];
        if (offset == 0 || units == 0)
            failMemo(f, QStringLiteral("points to an empty slot"));
        // The length must need exactly the units the slot has: with 3 units, 33 to 48 bytes pass,
        // while 32 would fit in 2 and 49 would need 4.
        if (length > units * 16 || length <= (units - 1) * 16)
            failMemo(f, QStringLiteral("is %1 bytes long, but its slot holds %2 16-byte units")
                            .arg(length)
                            .arg(units));
        if (offset + length > extent || start + offset + length > mbSize)
            failMemo(f, QStringLiteral("runs past the end of its block or of the file"));
        return mb + start + offset;
    }
    failMemo(f, QStringLiteral("points to a block of type %1, which holds no memo").arg(type));
}

// Turns one field of a record into text. Alpha text lies in the record itself; a memo comes from
// the record when its address is 0 and otherwise from the memo file.
void OldTableReader::Impl::readField(const Field& f, const uchar* record, QString& out) {
    const uchar* p = record + f.offset;
    if (f.type == kAlpha) {
        // A text that fills the whole field has no NUL after it, so the field's size is then the
        // length.
        const void* nul = std::memchr(p, 0, size_t(f.size));
        const qint64 n = nul ? static_cast<const uchar*>(nul) - p : f.size;
        decode(f, p, n, false, out);
        return;
    }
    // A memo field of 250 bytes has 240 bytes of text, the address at 240 and the length at 244;
    // the modification number at 248 is not used.
    const int leader = f.size - kMemoTail;
    const quint32 address = u32(p + leader);
    const qint32 length = i32(p + leader + 4);
    if (length < 0)
        failRecord(
            QStringLiteral("field %1 has a negative memo length").arg(QLatin1String(f.name)));
    if (length == 0) {
        // The caller's string may still hold the text of the record before, so it has to be
        // emptied.
        out.resize(0);
        return;
    }
    if (address == 0) {
        if (length > leader)
            failRecord(QStringLiteral("field %1 holds a memo of %2 bytes in a %3-byte record "
                                      "part, with no address in the memo file")
                           .arg(QLatin1String(f.name))
                           .arg(length)
                           .arg(leader));
        decode(f, p, length, true, out);
        return;
    }
    // The memo file holds the text from its beginning, so the leading part in the record is not
    // put in front of it.
    decode(f, memoBytes(f, address, length), length, true, out);
}

// Converts bytes to UTF-16 through the code page's table. Memos also lose the NULs at their end,
// and their CR LF pairs become single LFs; alpha text is taken as it is.
void OldTableReader::Impl::decode(const Field& f, const uchar* bytes, qint64 n, bool memo,
                                  QString& out) const {
    if (memo) {
        while (n > 0 && bytes[n - 1] == 0)
            --n;
    }
    // Resizing a string that owns its buffer keeps the buffer: no allocation
    // per record once the strings have grown to the longest text.
    out.resize(n);
    // A byte gives at most one UTF-16 unit, so n units are room enough, and the last resize cuts
    // off what dropped CRs left over.
    QChar* const begin = out.data();
    QChar* o = begin;
    const HighHalf& high = *table;
    for (qint64 i = 0; i < n; ++i) {
        const uchar b = bytes[i];
        if (b < 0x80) {
            // Only a CR directly before an LF is dropped: the four bytes of "a", CR, LF, "b" give
            // three characters, while a CR alone stays.
            if (memo && b == '\r' && i + 1 < n && bytes[i + 1] == '\n')
                continue;
            *o++ = QChar(b);
            continue;
        }
        const char16_t c = high[b - 0x80];
        // An undefined byte suggests a wrong code page, so reading stops with the byte and code
        // page named, instead of putting a substitute into the word.
        if (c == 0)
            failRecord(QStringLiteral("field %1 holds the byte 0x%2, which code page %3 does "
                                      "not define")
                           .arg(QLatin1String(f.name))
                           .arg(b, 2, 16, QLatin1Char('0'))
                           .arg(codePage));
        *o++ = QChar(c);
    }
    out.resize(o - begin);
}

// Defined here because destroying the held Impl needs its full definition.
OldTableReader::OldTableReader() = default;
OldTableReader::~OldTableReader() = default;

// The table open before is closed first, so when this throws the reader is left closed, not on the
// old table.
void OldTableReader::open(const QString& dbPath, int codePage) {
    close();
    auto m = std::make_unique<Impl>();
    m->dbPath = dbPath;
    m->dbName = QDir::toNativeSeparators(dbPath);
    const QFileInfo info(dbPath);
    // An assumed name for the message about a missing memo file; the search itself is left to
    // ensureMemoFile().
    m->mbName = QDir::toNativeSeparators(
        info.dir().filePath(info.completeBaseName() + QStringLiteral(".MB")));
    m->load(m->dbFile, m->dbBytes, m->db, m->dbSize, dbPath, m->dbName);
    m->setup(codePage);
    d = std::move(m);
}

// Reads from bytes in memory. dbPath stays empty, which tells ensureMemoFile() not to search a
// directory, and a null mb means that there is no memo file.
void OldTableReader::openImages(const QByteArray& db, const QByteArray* mb, const QString& name,
                                int codePage) {
    close();
    auto m = std::make_unique<Impl>();
    m->dbName = name;
    const QFileInfo info(name);
    m->mbName = info.completeBaseName() + QStringLiteral(".MB");
    // Holding a QByteArray of its own shares the caller's bytes without copying them and keeps
    // them alive; constData() does not detach it.
    m->dbBytes = db;
    m->db = reinterpret_cast<const uchar*>(m->dbBytes.constData());
    m->dbSize = m->dbBytes.size();
    if (mb) {
        m->mbBytes = *mb;
        m->mb = reinterpret_cast<const uchar*>(m->mbBytes.constData());
        m->mbSize = m->mbBytes.size();
    }
    m->setup(codePage);
    d = std::move(m);
}

void OldTableReader::close() {
    d.reset();
}

bool OldTableReader::isOpen() const {
    return d != nullptr;
}

// The records found in the block chain, which is the number next() goes through.
// headerRecordCount() gives the header's claim, and the two may differ.
qint64 OldTableReader::recordCount() const {
    return d ? d->total : 0;
}

qint64 OldTableReader::headerRecordCount() const {
    return d ? d->h.numRecords : 0;
}

int OldTableReader::codePage() const {
    return d ? d->codePage : 0;
}

int OldTableReader::formatVersion() const {
    return d ? formatVersionOf(d->h.versionId) : 0;
}

int OldTableReader::blockSize() const {
    return d ? d->blockSize : 0;
}

// Reads the record at the current place into word and moves on; false at the end of the chain or
// with no table open. Passing the same word each time lets its strings keep their buffers.
bool OldTableReader::next(LegacyWord& word) {
    if (!d)
        return false;
    Impl& m = *d;
    // A loop and not a single step, as several empty blocks may follow each other.
    while (m.blockIndex < m.chain.size() && m.inBlock >= m.chain[m.blockIndex].count) {
        ++m.blockIndex;
        m.inBlock = 0;
    }
    if (m.blockIndex >= m.chain.size())
        return false;
    // Block numbers start at 1. With a 2048-byte header, 4096-byte blocks and 100-byte records,
    // the third record of block 3 is at 2048 + 8192 + 6 + 200 = 10446.
    const uchar* record = m.db + m.h.headerSize +
                          qint64(m.chain[m.blockIndex].number - 1) * m.blockSize + kBlockHeader +
                          qint64(m.inBlock) * m.h.recordSize;
    // The place moves on before the fields are read. If one of them throws, word may be partly
    // filled, and the next call goes on with the following record.
    ++m.inBlock;
    ++m.recordNo;
    m.readField(m.fields[0], record, word.kelime);
    m.readField(m.fields[1], record, word.anlam1);
    m.readField(m.fields[2], record, word.anlam2);
    return true;
}

} // namespace oldtable
