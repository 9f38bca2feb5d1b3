// StarDict dictionaries: the .ifo that describes one, its index (.idx or
// .idx.gz), its articles (.dict or .dict.dz) and its synonyms (.syn).
//
// How an entry fills a record: its first text part is Anlam1, and its other
// text parts, joined by line breaks, are Anlam2. Text parts are the types m,
// l, t, y (taken as they are), x (XDXF), h (HTML) and g (Pango markup), the
// last three made plain; other parts (pictures, sounds, resource lists) are
// left out and counted, and an entry with no text part is skipped. Written
// the same way back: Anlam1 as one "m" part, and Anlam2, when it is not
// empty, as a second.
//
// A synonym of the .syn file becomes a word of its own with the meanings of
// the entry it points to, unless it only spells the entry's headword in
// other capitals: the writer gives each word such synonyms, the spellings a
// reader may type that it would not fold into the headword (see
// spellings.h), and they are not words.
#pragma once

#include "dictzip.h"
#include "wordlist.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace formats {

// Whether data starts like a StarDict .ifo file.
bool looksLikeStarDictInfo(const QByteArray& data);

// The order of a StarDict index, by which its readers search it: ASCII
// letters compared without case, then all bytes as they are.
int starDictCompare(QByteArrayView a, QByteArrayView b);

class StarDictReader {
public:
    // Opens the dictionary of the .ifo at path and checks its index and
    // synonyms against it and against the articles; throws formats::Error.
    explicit StarDictReader(const QString& ifoPath);
    ~StarDictReader();

    // Words to come: index entries and synonyms.
    qint64 total() const { return qint64(entries_.size() + synonyms_.size()); }

    // The next word, or false at the end. Entries without text are skipped
    // and counted. Throws formats::Error naming the file and the entry.
    bool next(Word& word);
    const ReadCounts& counts() const { return counts_; }

private:
    // What the .ifo tells of the other files.
    struct Info {
        qint64 wordCount = -1;
        qint64 idxFileSize = -1;
        qint64 synWordCount = -1;
        int offsetBits = 32;
    };
    Info readInfo();
    void readIndex(const QString& base, const Info& info);
    void readSynonyms(const QString& base, const Info& info);

    struct Entry {
        qsizetype word;   // offset of the headword in index_
        qsizetype length; // its length
        quint64 offset;
        quint64 size;
    };
    // The meanings of entry i; false when it has no text.
    bool meanings(size_t i, Word& word, bool count);
    QString entryName(const QByteArray& index, qsizetype at, qsizetype length, size_t n) const;

    QString ifo_, idxPath_, dictPath_, synPath_;
    QByteArray sameTypes_;
    QByteArray index_;
    QByteArray syn_;
    std::vector<Entry> entries_;
    struct Synonym {
        qsizetype word, length;
        quint32 target;
    };
    std::vector<Synonym> synonyms_;
    std::unique_ptr<ArticleFile> dict_;
    size_t next_ = 0;
    ReadCounts counts_;
};

// Writes words as the StarDict dictionary ifoPath (.ifo), with the .idx,
// .syn and .dict.dz beside it. The files are made aside and put in place at the end,
// the .ifo last. Words that the format cannot carry (a NUL, a headword of
// 256 bytes or more) throw formats::Error naming them, before anything is
// written. Sorts words.
void writeStarDict(const QString& ifoPath, WordList& words, const DictionaryInfo& info);

// The files writeStarDict() makes for ifoPath.
QStringList starDictFiles(const QString& ifoPath);

} // namespace formats
