#include "search.h"

#include "dataset.h"
#include "engine.h"
#include "schema.h"

#include <string>

namespace store {
namespace {

// Letters beyond ASCII whose key folds exactly as LIKE folds them.
bool keyFoldsLikeLike(char32_t c) {
    static const QString letters = QStringLiteral("çÇğĞöÖşŞüÜâÂîÎûÛ");
    return c < 0x80 || (c <= 0xFFFF && letters.contains(QChar(char16_t(c))));
}

bool isAnyI(char32_t c) {
    return c == U'i' || c == U'I' || c == 0x131 || c == 0x130;
}

const QString kMark = QString::fromUcs4(&kKeyMark, 1);

QString meaningScanSql() {
    // Every row is read anyway: straight through the table and a sort of
    // what matches, rather than the index order with a table visit a row.
    // Our LIKE folds case itself, so lower() would only cost a copy of
    // every meaning.
    return QStringLiteral("SELECT rowid FROM lekvor_tablo NOT INDEXED WHERE Anlam1 LIKE :p OR "
                          "Anlam2 LIKE :p ORDER BY ") +
           orderBySql();
}

// The trigram query every match of the pattern must satisfy: the trigrams
// of its literal pieces, all of them. Pieces end at a wildcard or at a
// character the index may fold apart from LIKE; pieces under three
// characters say nothing. Empty when no piece is long enough.
QString trigramQuery(const QString& pattern) {
    QStringList trigrams;
    std::u32string piece;
    const auto take = [&] {
        for (size_t i = 0; i + 3 <= piece.size(); ++i) {
            QString t = QString::fromUcs4(piece.data() + i, 3);
            t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            t = QLatin1Char('"') + t + QLatin1Char('"');
            if (!trigrams.contains(t))
                trigrams << t;
        }
        piece.clear();
    };
    for (const char32_t c : meaningFold(pattern).toUcs4()) {
        if (c == U'%' || c == U'_' || !meaningFoldsLikeLike(c))
            take();
        else
            piece += c;
    }
    take();
    return trigrams.join(QStringLiteral(" AND "));
}

// Whether the index leaves few enough candidates to pay: each costs a
// random visit and a place in the sort (its key computed), some twenty-five
// times what the scan spends on a row, so past that share of the table the
// scan is quicker (measured at a million words).
bool fewCandidates(Database& db, const SearchStatement& statement) {
    QString match;
    for (const auto& [name, value] : statement.params) {
        if (name == QLatin1String(":m"))
            match = value;
    }
    Statement rows = db.prepare(QStringLiteral("SELECT max(rowid) FROM lekvor_tablo"));
    if (!rows.step())
        return true;
    const qint64 limit = rows.int64(0) / 25;
    Statement count = db.prepareOnce(
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %1 MATCH ?1 LIMIT ?2)")
            .arg(QLatin1String(kMeaningIndexName)));
    count.bind(1, match);
    count.bind(2, limit + 1);
    return count.step() && count.int64(0) <= limit;
}

} // namespace

SearchStatement searchStatement(const QString& searchText, int mode) {
    const QString table = QStringLiteral("SELECT rowid FROM lekvor_tablo");
    const QString order = QStringLiteral(" ORDER BY ") + orderBySql();
    if (searchText == QLatin1String("*"))
        return {table + order, {}};
    if (mode == ByMeaning) {
        const QString pattern = QLatin1Char('%') + searchText + QLatin1Char('%');
        const QString match = trigramQuery(searchText);
        if (match.isEmpty())
            return {meaningScanSql(), {{QStringLiteral(":p"), pattern}}};
        // The index names the candidates; LIKE alone decides.
        return {table +
                    QStringLiteral(" WHERE rowid IN (SELECT rowid FROM %1 WHERE %1 MATCH :m) "
                                   "AND (Anlam1 LIKE :p OR Anlam2 LIKE :p)")
                        .arg(QLatin1String(kMeaningIndexName)) +
                    order,
                {{QStringLiteral(":p"), pattern}, {QStringLiteral(":m"), match}}};
    }

    SearchStatement s;
    s.params.append({QStringLiteral(":p"), searchText + QLatin1Char('%')});
    // The key range. Keys join letter by letter, so the text's key is built
    // the same way; I, ı, İ and i are one letter to LIKE but two to the key
    // (ı is h + mark, just below i), so they end the range with both.
    QString low;
    QString high;
    for (const char32_t c : searchText.toUcs4()) {
        if (c == U'%' || c == U'_')
            break;
        if (isAnyI(c)) {
            high = low + QStringLiteral("i") + kMark;
            low += QStringLiteral("h") + kMark;
            break;
        }
        if (!keyFoldsLikeLike(c))
            break;
        low += QString::fromUtf8(sortKey(QString::fromUcs4(&c, 1)));
    }
    if (high.isEmpty() && !low.isEmpty())
        high = low + kMark;
    s.sql = table + QStringLiteral(" WHERE ");
    if (!low.isEmpty()) {
        const QString key = sortKeySql();
        s.sql += QStringLiteral("%1 >= :lo AND %1 < :hi AND ").arg(key);
        s.params.append({QStringLiteral(":lo"), low});
        s.params.append({QStringLiteral(":hi"), high});
    }
    s.sql += QStringLiteral("lower(Kelime) LIKE :p") + order;
    return s;
}

void setSearchStatement(Query& query, const SearchStatement& statement) {
    query.clearSql();
    // A file without the meaning index (the stock shell's, say) is scanned.
    bool indexed = true;
    if (statement.sql.contains(QLatin1String(kMeaningIndexName))) {
        try {
            const auto db = Database::open(query.databaseName());
            indexed = hasMeaningIndex(db->handle()) && fewCandidates(*db, statement);
        } catch (const Error&) {
            indexed = false; // opening the query reports it
        }
    }
    query.setSql(indexed ? statement.sql : meaningScanSql());
    for (const auto& [name, value] : statement.params) {
        if (indexed || name != QLatin1String(":m"))
            query.setParam(name, value);
    }
}

} // namespace store
