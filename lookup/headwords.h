// The word table as the look-up reads it: by the sort key of the index
// sirala, so that a word is found as the search window finds it (Turkish
// case, circumflex-blind) in a few index probes at any size, and nothing is
// ever read whole.
#pragma once

#include "store/connection.h"

#include <QHash>
#include <QList>
#include <QString>
#include <vector>

namespace lookup {

struct Row {
    qint64 rowid;
    QString headword, meaning1, meaning2;
};

// The most rows read for one spelling: a reader does not go through more
// homographs than that, and a short word of a large table may have hundreds.
inline constexpr int kMaxRowsPerKey = 32;

class Headwords {
public:
    // Read-only; throws store::Error when the file is not a word table this
    // version reads.
    explicit Headwords(const QString& tablePath);

    // The rows whose headword is the word, in the program's order (the first
    // kMaxRowsPerKey).
    QList<Row> exact(const QString& word);
    // The rows whose headword, folded to ASCII, is the ASCII word: each
    // letter that has a Turkish twin is tried both ways, and a beginning no
    // headword has is given up at once. The spellings found for each
    // beginning are kept until forget(), so the forms of one word, which
    // share their beginnings, cost only their own endings.
    QList<Row> folded(const QString& asciiWord);
    void forget();
    // Headwords one edit (a letter changed, added, dropped or two swapped)
    // from the ASCII word, folded; at most max of them, in the program's
    // order.
    QList<Row> near(const QString& asciiWord, int max);
    // Every headword read once, folded, as 8 bytes of hash, so that near()
    // probes the index only for the texts some headword folds to: for a
    // resident look-up, which pays the read once. Idempotent; given up when
    // the file changes.
    void keepFolded();

    // One read of the file for a whole look-up: the engine then takes its
    // lock and checks the file once, not at each of the many index probes.
    class Reading {
    public:
        explicit Reading(Headwords& headwords);
        ~Reading();
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        store::Connection& db_;
    };

private:
    bool anyWithPrefix(const QByteArray& key);
    QList<Row> withKey(const QByteArray& key);
    // The spellings, with Turkish letters where the ASCII letters allow them,
    // that begin some headword.
    const QStringList& spellingsOf(const QString& asciiPrefix);

    store::Connection db_;
    std::vector<size_t> foldedHashes_; // sorted
    bool foldedKept_ = false;
    qint64 foldedVersion_ = 0;
    const QString withKeySql_, anyWithPrefixSql_;
    QHash<QString, QStringList> spellings_;
    QHash<QByteArray, QList<Row>> rowsByKey_; // until forget(), like spellings_
};

} // namespace lookup
