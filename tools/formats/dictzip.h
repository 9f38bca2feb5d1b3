// Article files of dictionaries: plain, gzip, or dictzip (gzip with a table
// of independently compressed chunks in its header, so that any range can be
// read without inflating what comes before it).
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <memory>
#include <vector>

namespace formats {

// Reads ranges of the uncompressed text of a .dict or .dict.dz file. Every
// offset, size and chunk bound is checked against the file; damage throws
// formats::Error naming the file.
class ArticleFile {
public:
    // Opens path: a dictzip file is read through its chunk table, a plain
    // gzip file is inflated whole, anything else is taken as it is.
    explicit ArticleFile(const QString& path);
    ~ArticleFile();
    ArticleFile(const ArticleFile&) = delete;
    ArticleFile& operator=(const ArticleFile&) = delete;

    // The uncompressed size.
    qint64 size() const { return size_; }
    bool isDictzip() const { return !chunks_.empty(); }

    // The bytes [offset, offset + length) of the uncompressed text; throws
    // when the range leaves it or the data there is damaged.
    QByteArray read(qint64 offset, qint64 length);

private:
    const QByteArray& chunk(qsizetype index);

    QString path_;
    QFile file_;
    const uchar* mapped_ = nullptr;
    qint64 fileSize_ = 0;
    qint64 size_ = 0;
    QByteArray whole_; // plain and gzip files
    bool plain_ = false;
    // dictzip
    qint64 chunkLength_ = 0;
    struct Chunk {
        qint64 offset; // in the file
        qint64 size;   // compressed
    };
    std::vector<Chunk> chunks_;
    qsizetype cached_[2] = {-1, -1};
    QByteArray cache_[2];
    int nextSlot_ = 0;
};

// Inflates a whole gzip file's bytes (several members allowed); throws
// formats::Error naming what.
QByteArray gunzip(const QByteArray& data, const QString& what);

// Whether data starts like a gzip stream.
bool looksGzipped(const QByteArray& data);

// The articles beside an index whose name without its suffix is base:
// base.dict.dz, else base.dict; throws formats::Error naming the index when
// neither is there.
QString articlePath(const QString& base, const QString& indexPath);

// The whole of a file; throws formats::Error naming it.
QByteArray readWhole(const QString& path);

// Compresses text as a dictzip file (what dictzip(1) writes: chunks of
// 58315 bytes, each ending in a full flush, their sizes in the header's
// "RA" field). Text of more than the header can describe (about 1.9 GB)
// throws formats::Error naming what. Level 3 by default: a dictionary of a
// million words compresses three times as fast as at zlib's usual 6, and
// comes out about 6% larger.
QByteArray dictzip(const QByteArray& text, const QString& what, int level = 3);

} // namespace formats
