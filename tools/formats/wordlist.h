// Words on their way into or out of a dictionary file, and the rule that
// places an article's text in a record's two meanings.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <vector>

namespace formats {

// One record of the word table, UTF-8.
struct Word {
    QByteArray kelime;
    QByteArray anlam1;
    QByteArray anlam2;
};

// Many words held in one buffer, so that a million of them cost a few large
// allocations instead of millions of small ones.
class WordList {
public:
    void append(QByteArrayView kelime, QByteArrayView anlam1, QByteArrayView anlam2);
    qsizetype size() const { return qsizetype(refs_.size()); }
    void reserve(qsizetype words, qsizetype bytes);

    QByteArrayView kelime(qsizetype i) const;
    QByteArrayView anlam1(qsizetype i) const;
    QByteArrayView anlam2(qsizetype i) const;

    // Puts the words in the order less() gives, keeping the table's order
    // among equals.
    template <typename Less> void sort(Less less);

private:
    struct Ref {
        qsizetype offset;
        qsizetype kelime, anlam1, anlam2; // lengths
    };
    QByteArray data_;
    std::vector<Ref> refs_;
};

// What a dictionary carries besides its words.
struct DictionaryInfo {
    QString name;
    QString description;
    QString author;
};

// The counts a reader keeps of what it left out or added.
struct ReadCounts {
    qint64 entries = 0;      // index entries read, metadata not included
    qint64 noText = 0;       // entries skipped: nothing but pictures, sounds, resources
    qint64 partsLeftOut = 0; // non-text parts left out of entries that had text too
    qint64 synonyms = 0;     // synonyms added as words of their own
    qint64 spellings = 0;    // synonyms left out: their entry's headword in other capitals
    qint64 metadata = 0;     // metadata entries (dictd 00-database-*)
};

// Writes each of a dictionary's files aside, the last one first, and only
// then puts them all in place in that order, so that a reader never finds
// the file it opens first pointing into files that are not there yet.
// contents[i] goes to paths[i]. Throws Error naming the file.
void saveFiles(const QStringList& paths, const std::vector<const QByteArray*>& contents);

} // namespace formats

#include <algorithm>

namespace formats {

template <typename Less> void WordList::sort(Less less) {
    std::stable_sort(refs_.begin(), refs_.end(), [&](const Ref& a, const Ref& b) {
        return less(QByteArrayView(data_.constData() + a.offset, a.kelime),
                    QByteArrayView(data_.constData() + b.offset, b.kelime));
    });
}

} // namespace formats
