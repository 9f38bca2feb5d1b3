// Lays out old-format table bytes by hand, for the cases the fixture library
// cannot write: other format versions and block sizes, a chain of data
// blocks out of file order, empty blocks in the chain, an old header without
// a code page. Built from the format description, independently of the
// reader under test.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace oldtabletest {

enum FieldType : unsigned char {
    kAlpha = 0x01,
    kDate = 0x02,
    kShort = 0x03,
    kLong = 0x04,
    kNumber = 0x06,
    kMemo = 0x0C,
    kBlob = 0x0D,
    kFmtMemo = 0x0E,
};

struct FieldDef {
    QByteArray name;
    unsigned char type;
    unsigned char size; // for memos: leading part + 10
};

struct TableSpec {
    int versionId = 12; // 3 = 3.0, 4 = 3.5, 5 = 4.x, 10 = 5.x, 12 = 7.x
    int blockKb = 2;
    int codePage = 1254; // written only from 4.x on
    int headerSize = 0x800;
    int recordsPerBlock = 0;      // 0: as many as fit
    bool reverseBlocks = false;   // chain runs from the file's last block to its first
    bool emptyBlockFirst = false; // chain starts with a block that holds no record
    bool encrypted = false;
    std::vector<FieldDef> fields;
    // One raw value per field; memo texts longer than the leading part go to
    // the .MB file (up to 2048 bytes in a shared block, longer in blocks of
    // their own); values of other fields are copied, cut or zero-padded.
    std::vector<std::vector<QByteArray>> records;
};

struct TableImage {
    QByteArray db;
    QByteArray mb; // empty when no memo needed it
};

TableImage buildTable(const TableSpec& layout);

// Writes name.DB and, when there is one, name.MB into dir; returns the .DB path.
QString writeTable(const TableImage& image, const QString& dir, const QString& name);

} // namespace oldtabletest
