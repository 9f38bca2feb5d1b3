// dictd databases: an .index of headwords with the base64 offsets and sizes
// of their articles, and the articles in .dict or .dict.dz. Entries named
// 00-database-* are the database's metadata, not words.
//
// How an article fills a record. The first line of an article written by
// dictfmt is its headword; it is not part of the meaning. An article whose
// text (after that line) is numbered "1. " with its further lines indented
// by three blanks, and then, once, "2. " likewise, gives its first part to
// Anlam1 and its second to Anlam2; any other text is Anlam1 as it stands.
// Written the same way back: a word with an Anlam2 is numbered so, and so is
// one whose Anlam1 alone would be read as numbered or ends in a line break;
// any other is written as it stands. Line breaks at the end of an article
// are not part of its meaning.
//
// When the headword line holds more than the headword (FreeDict puts the
// pronunciation after it), the headword is dropped from it and the rest of
// the line stays as the first line of Anlam1.
//
// A word is written under a key for each of its spellings that dictd folds
// apart (see spellings.h): "Işık" under işık, ışık and işik, so that Işık,
// ışık and IŞIK all find it. Index lines that point to one article under
// one headword are read as one word.
#pragma once

#include "dictzip.h"
#include "wordlist.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace formats {

// Whether data starts like a dictd .index: lines of a headword, a tab, and
// two base64 numbers (a fourth column may follow).
bool looksLikeDictdIndex(const QByteArray& data);

// The search key dictd makes of a headword in a database marked
// 00-database-utf8 and 00-database-allchars: every character lower-cased,
// white space made a blank. Its index is sorted by these keys, byte by byte.
QByteArray dictdKey(QByteArrayView headword);

// dictd's base64 numbers: most significant digit first, no padding.
QByteArray dictdBase64(quint64 value);
// -1 when text is no such number or too large.
qint64 dictdBase64Value(QByteArrayView text);

// Splits an article's text (its headword line removed) into the two
// meanings, and joins them back; see above.
void splitMeanings(QByteArrayView text, QByteArray& anlam1, QByteArray& anlam2);
QByteArray joinMeanings(QByteArrayView anlam1, QByteArrayView anlam2);

class DictdReader {
public:
    // Opens the database of the .index at path with the .dict.dz or .dict
    // beside it, and checks every index line against the articles; throws
    // formats::Error naming the file and the line.
    explicit DictdReader(const QString& indexPath);
    ~DictdReader();

    qint64 total() const { return qint64(entries_.size()); }
    QString shortName() const { return shortName_; }

    // The next word, or false at the end. Throws formats::Error.
    bool next(Word& word);
    const ReadCounts& counts() const { return counts_; }

private:
    void mergeSpellings();

    struct Entry {
        qsizetype line;             // from 1
        qsizetype key, keyLength;   // in index_
        qsizetype word, wordLength; // the fourth column, or the key again
        qint64 offset, size;
    };
    QString indexPath_, dictPath_;
    QByteArray index_;
    std::vector<Entry> entries_;
    std::unique_ptr<ArticleFile> dict_;
    bool utf8_ = false;
    bool allchars_ = false;
    QString shortName_;
    size_t next_ = 0;
    ReadCounts counts_;
};

// Writes words as the dictd database indexPath (.index) with its .dict.dz,
// marked 00-database-utf8 and 00-database-allchars, with the name,
// description and author of info in its 00-database-short and
// 00-database-info entries. Words the format cannot carry (a tab or line
// break in a headword, a NUL anywhere) throw formats::Error naming them,
// before anything is written.
void writeDictd(const QString& indexPath, const WordList& words, const DictionaryInfo& info);

// The files writeDictd() makes for indexPath.
QStringList dictdFiles(const QString& indexPath);

} // namespace formats
