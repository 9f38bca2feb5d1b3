#include "headwords.h"

#include "store/engine.h"
#include "store/schema.h"
#include "store/textrules.h"
#include "words.h"

#include <QSet>
#include <algorithm>

namespace lookup {
namespace {

const QString kColumns = QStringLiteral("rowid, Kelime, Anlam1, Anlam2");

Row rowOf(store::Statement& s) {
    return {s.int64(0), s.text(1), s.text(2), s.text(3)};
}

} // namespace

Headwords::Headwords(const QString& tablePath) : db_(tablePath, store::Connection::Mode::ReadOnly) {
    store::checkWordTableFile(db_);
    // The engine's own text when the table or a field is missing.
    db_.prepare(QStringLiteral("SELECT %1 FROM %2 LIMIT 0")
                    .arg(kColumns, QLatin1String(store::kTableName)))
        .step();
}

QList<Row> Headwords::withKey(const QByteArray& key) {
    store::Statement s = db_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1 ORDER BY %4")
                                         .arg(kColumns, QLatin1String(store::kTableName),
                                              store::sortKeySql(), store::orderBySql()));
    s.bindText(1, QByteArrayView(key));
    QList<Row> rows;
    while (s.step())
        rows.append(rowOf(s));
    return rows;
}

QList<Row> Headwords::exact(const QString& word) {
    if (word.isEmpty())
        return {};
    return withKey(store::sortKey(word));
}

bool Headwords::anyWithPrefix(const QByteArray& key) {
    // The mark sorts after every character, so key + mark ends the range of
    // the keys that go on from key with another letter.
    static const QByteArray mark = QString::fromUcs4(&store::kKeyMark, 1).toUtf8();
    const QByteArray high = key + mark;
    store::Statement s =
        db_.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 >= ?1 AND %2 < ?2 LIMIT 1")
                        .arg(QLatin1String(store::kTableName), store::sortKeySql()));
    s.bindText(1, QByteArrayView(key));
    s.bindText(2, QByteArrayView(high));
    return s.step();
}

void Headwords::walk(const QString& asciiWord, qsizetype at, const QString& prefix,
                     QList<Row>& out) {
    if (at == asciiWord.size()) {
        out.append(withKey(store::sortKey(prefix)));
        return;
    }
    const QChar c = asciiWord[at];
    for (const QChar letter : QString(c) + twinsOf(c)) {
        const QString next = prefix + letter;
        // The last letter is checked by the exact probe itself.
        if (at + 1 < asciiWord.size() && !anyWithPrefix(store::sortKey(next)))
            continue;
        walk(asciiWord, at + 1, next, out);
    }
}

QList<Row> Headwords::folded(const QString& asciiWord) {
    QList<Row> out;
    if (!asciiWord.isEmpty())
        walk(asciiWord, 0, QString(), out);
    return out;
}

Row Headwords::row(qint64 rowid) {
    store::Statement s = db_.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?1")
                                         .arg(kColumns, QLatin1String(store::kTableName)));
    s.bind(1, rowid);
    if (!s.step())
        return {rowid, {}, {}, {}};
    return rowOf(s);
}

void Headwords::loadFolded() {
    if (foldedRead_)
        return;
    store::Statement s = db_.prepareOnce(
        QStringLiteral("SELECT rowid, Kelime FROM %1").arg(QLatin1String(store::kTableName)));
    while (s.step()) {
        const QByteArray f = store::foldToAscii(s.text(1)).toUtf8();
        folded_.push_back({quint32(foldedText_.size()), quint32(f.size()), s.int64(0)});
        foldedText_.append(f.constData(), size_t(f.size()));
    }
    std::sort(folded_.begin(), folded_.end(), [this](const Folded& a, const Folded& b) {
        return std::string_view(foldedText_).substr(a.offset, a.size) <
               std::string_view(foldedText_).substr(b.offset, b.size);
    });
    foldedRead_ = true;
}

QList<Row> Headwords::near(const QString& asciiWord, int max) {
    loadFolded();
    const std::string word = asciiWord.toStdString();
    // Every string one edit away over the letters a folded headword holds.
    static const std::string letters = "abcdefghijklmnopqrstuvwxyz";
    std::vector<std::string> edits;
    for (size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size())
            edits.push_back(word.substr(0, i) + word.substr(i + 1));
        if (i + 1 < word.size()) {
            std::string t = word;
            std::swap(t[i], t[i + 1]);
            edits.push_back(t);
        }
        for (const char l : letters) {
            if (i < word.size() && word[i] != l) {
                std::string t = word;
                t[i] = l;
                edits.push_back(t);
            }
            edits.push_back(word.substr(0, i) + l + word.substr(i));
        }
    }
    std::sort(edits.begin(), edits.end());
    edits.erase(std::unique(edits.begin(), edits.end()), edits.end());
    const std::string_view text(foldedText_);
    QList<qint64> ids;
    for (const std::string& e : edits) {
        if (e.empty() || e == word)
            continue;
        auto it = std::lower_bound(folded_.begin(), folded_.end(), e,
                                   [&](const Folded& f, const std::string& v) {
                                       return text.substr(f.offset, f.size) < std::string_view(v);
                                   });
        for (; it != folded_.end() && text.substr(it->offset, it->size) == e; ++it) {
            if (!ids.contains(it->rowid) && ids.size() < 64)
                ids.append(it->rowid);
        }
    }
    QList<Row> rows;
    for (const qint64 id : ids) {
        rows.append(row(id));
    }
    // The program's order, so the same suggestions come the same way.
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return store::sortKey(a.headword) < store::sortKey(b.headword) ||
               (store::sortKey(a.headword) == store::sortKey(b.headword) && a.rowid < b.rowid);
    });
    if (rows.size() > max)
        rows.resize(max);
    return rows;
}

} // namespace lookup
