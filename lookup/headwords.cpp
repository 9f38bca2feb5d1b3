#include "headwords.h"

#include "store/engine.h"
#include "store/error.h"
#include "store/schema.h"
#include "store/textrules.h"
#include "words.h"

#include <QSet>
#include <algorithm>

namespace lookup {
namespace {

const QString kColumns = QStringLiteral("rowid, Kelime, Anlam1, Anlam2");

// The sort key letter by letter, as keys join (store::sortKey's own steps
// run over the whole text for every one of the many prefixes looked at).
QByteArray keyOf(const QString& text) {
    thread_local QHash<char32_t, QByteArray> letters;
    QByteArray key;
    for (const char32_t c : text.toUcs4()) {
        auto it = letters.constFind(c);
        if (it == letters.cend())
            it = letters.insert(c, store::sortKey(QString::fromUcs4(&c, 1)));
        key += *it;
    }
    return key;
}

Row rowOf(store::Statement& s) {
    return {s.int64(0), s.text(1), s.text(2), s.text(3)};
}

} // namespace

Headwords::Headwords(const QString& tablePath)
    : db_(tablePath, store::Connection::Mode::ReadOnly),
      withKeySql_(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1 ORDER BY %4 LIMIT %5")
                      .arg(kColumns, QLatin1String(store::kTableName), store::sortKeySql(),
                           store::orderBySql())
                      .arg(kMaxRowsPerKey)),
      anyWithPrefixSql_(QStringLiteral("SELECT 1 FROM %1 WHERE %2 >= ?1 AND %2 < ?2 LIMIT 1")
                            .arg(QLatin1String(store::kTableName), store::sortKeySql())) {
    store::checkWordTableFile(db_);
    // The engine's own text when the table or a field is missing.
    db_.prepare(QStringLiteral("SELECT %1 FROM %2 LIMIT 0")
                    .arg(kColumns, QLatin1String(store::kTableName)))
        .step();
}

QList<Row> Headwords::withKey(const QByteArray& key) {
    const auto kept = rowsByKey_.constFind(key);
    if (kept != rowsByKey_.cend())
        return *kept;
    store::Statement s = db_.prepare(withKeySql_);
    s.bindText(1, QByteArrayView(key));
    QList<Row> rows;
    while (s.step())
        rows.append(rowOf(s));
    rowsByKey_.insert(key, rows);
    return rows;
}

QList<Row> Headwords::exact(const QString& word) {
    if (word.isEmpty())
        return {};
    return withKey(keyOf(word));
}

bool Headwords::anyWithPrefix(const QByteArray& key) {
    // The mark sorts after every character, so key + mark ends the range of
    // the keys that go on from key with another letter.
    static const QByteArray mark = QString::fromUcs4(&store::kKeyMark, 1).toUtf8();
    const QByteArray high = key + mark;
    store::Statement s = db_.prepare(anyWithPrefixSql_);
    s.bindText(1, QByteArrayView(key));
    s.bindText(2, QByteArrayView(high));
    return s.step();
}

const QStringList& Headwords::spellingsOf(const QString& asciiPrefix) {
    const auto kept = spellings_.constFind(asciiPrefix);
    if (kept != spellings_.cend())
        return *kept;
    QStringList spellings;
    if (asciiPrefix.isEmpty()) {
        spellings.append(QString());
    } else {
        const QChar c = asciiPrefix.back();
        // A copy: the table of spellings grows below.
        const QStringList shorter = spellingsOf(asciiPrefix.chopped(1));
        for (const QString& before : shorter) {
            for (const QChar letter : QString(c) + twinsOf(c)) {
                if (anyWithPrefix(keyOf(before + letter)))
                    spellings.append(before + letter);
            }
        }
    }
    return *spellings_.insert(asciiPrefix, spellings);
}

Headwords::Reading::Reading(Headwords& headwords) : db_(headwords.db_) {
    db_.exec(QStringLiteral("BEGIN"));
}

Headwords::Reading::~Reading() {
    try {
        db_.exec(QStringLiteral("COMMIT"));
    } catch (const store::Error&) {
        // Nothing was written: a read that cannot end is ended with the
        // connection.
    }
}

void Headwords::forget() {
    spellings_.clear();
    rowsByKey_.clear();
}

QList<Row> Headwords::folded(const QString& asciiWord) {
    QList<Row> out;
    if (asciiWord.isEmpty())
        return out;
    // The last letter is checked by the exact probe itself.
    const QChar c = asciiWord.back();
    const QStringList shorter = spellingsOf(asciiWord.chopped(1));
    for (const QString& before : shorter) {
        for (const QChar letter : QString(c) + twinsOf(c))
            out.append(withKey(keyOf(before + letter)));
    }
    return out;
}

void Headwords::keepFolded() {
    if (foldedKept_)
        return;
    std::vector<size_t> hashes;
    try {
        const Reading reading(*this);
        foldedVersion_ = db_.dataVersion();
        store::Statement s = db_.prepareOnce(
            QStringLiteral("SELECT Kelime FROM %1").arg(QLatin1String(store::kTableName)));
        while (s.step())
            hashes.push_back(qHash(store::foldToAscii(s.text(0))));
    } catch (const store::Error&) {
        // A warm-up: suggestions then probe the index as the one-shot
        // command does, and a look-up reports the engine's trouble itself.
        return;
    }
    std::sort(hashes.begin(), hashes.end());
    hashes.erase(std::unique(hashes.begin(), hashes.end()), hashes.end());
    hashes.shrink_to_fit();
    foldedHashes_ = std::move(hashes);
    foldedKept_ = true;
}

QList<Row> Headwords::near(const QString& asciiWord, int max) {
    // Every text one edit away, each looked up as typed without Turkish
    // letters: they share their beginnings, so the index is probed a few
    // hundred times and nothing is read whole.
    static const QString letters = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    QStringList edits;
    const QString& w = asciiWord;
    for (qsizetype i = 0; i <= w.size(); ++i) {
        if (i < w.size())
            edits.append(w.first(i) + w.sliced(i + 1));
        if (i + 1 < w.size())
            edits.append(w.first(i) + w[i + 1] + w[i] + w.sliced(i + 2));
        for (const QChar l : letters) {
            if (i < w.size() && w[i] != l)
                edits.append(w.first(i) + l + w.sliced(i + 1));
            edits.append(w.first(i) + l + w.sliced(i));
        }
    }
    edits.removeDuplicates();
    edits.removeAll(w);
    // Another program's change to the file may have added headwords.
    if (foldedKept_ && db_.dataVersion() != foldedVersion_) {
        foldedKept_ = false;
        foldedHashes_ = {};
    }
    QList<QPair<QByteArray, Row>> keyed;
    QSet<qint64> seen;
    for (const QString& e : std::as_const(edits)) {
        if (foldedKept_ &&
            !std::binary_search(foldedHashes_.begin(), foldedHashes_.end(), qHash(e)))
            continue;
        for (const Row& r : folded(e)) {
            if (!seen.contains(r.rowid)) {
                seen.insert(r.rowid);
                keyed.append({keyOf(r.headword), r});
            }
        }
    }
    // The program's order, so the same suggestions come the same way.
    std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return a.first < b.first || (a.first == b.first && a.second.rowid < b.second.rowid);
    });
    QList<Row> rows;
    for (qsizetype i = 0; i < keyed.size() && i < max; ++i)
        rows.append(keyed[i].second);
    return rows;
}

} // namespace lookup
