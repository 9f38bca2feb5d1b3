#include "search.h"

#include "dataset.h"
#include "dataset_p.h"
#include "engine.h"
#include "meanings.h"
#include "schema.h"
#include "searchplan.h"

#include <QSet>
#include <limits>
#include <string>

namespace store {
namespace {

const QString kMark = QString::fromUcs4(&kKeyMark, 1);

// The meaning rule, with the index's candidates or without.
QString meaningFilterSql(bool indexed) {
    const QString like = QStringLiteral("(Anlam1 LIKE :p OR Anlam2 LIKE :p)");
    if (!indexed)
        return QStringLiteral("SELECT rowid FROM lekvor_tablo NOT INDEXED WHERE ") + like;
    return QStringLiteral("SELECT rowid FROM lekvor_tablo WHERE rowid IN (SELECT rowid FROM %1 "
                          "WHERE %1 MATCH :m) AND ")
               .arg(QLatin1String(kMeaningIndexName)) +
           like;
}

QString meaningScanSql() {
    // Every row is read anyway: straight through the table and a sort of
    // what matches, rather than the index order with a table visit a row.
    // Our LIKE folds case itself, so lower() would only cost a copy of
    // every meaning.
    return meaningFilterSql(false) + QStringLiteral(" ORDER BY ") + orderBySql();
}

// The trigram query every match of the pattern must satisfy: the trigrams
// of its literal pieces, all of them, or the mark of a row the index could
// not read whole. Pieces end at a wildcard or at a
// character the index may fold apart from LIKE; pieces under three
// characters say nothing. Empty when no piece is long enough.
QString trigramQuery(const QString& pattern) {
    QStringList trigrams;
    QSet<QString> seen;
    std::u32string piece;
    const auto take = [&] {
        for (size_t i = 0; i + 3 <= piece.size(); ++i) {
            QString t = QString::fromUcs4(piece.data() + i, 3);
            t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            t = QLatin1Char('"') + t + QLatin1Char('"');
            if (!seen.contains(t)) {
                seen.insert(t);
                trigrams << t;
            }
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
    if (trigrams.isEmpty())
        return {};
    return QStringLiteral("(%1) OR \"%2\"")
        .arg(trigrams.join(QStringLiteral(" AND ")), QString::fromUtf16(kMeaningIndexAlways));
}

QString paramValue(const SearchStatement& statement, const QString& name) {
    for (const auto& [n, value] : statement.params) {
        if (n == name)
            return value;
    }
    return {};
}

// How a meaning search runs on this file.
struct MeaningPlan {
    bool inMemory = false; // the folded meanings answer
    bool indexed = false;  // the trigram index names the candidates
    qint64 walkAbove = 0;  // larger answers are put in order by walking sirala
};

MeaningPlan planMeaningSearch(Database& db, const SearchStatement& statement, SearchWay way) {
    MeaningPlan plan;
    qint64 words = 0;
    {
        Statement rows = db.prepare(QStringLiteral("SELECT max(rowid) FROM lekvor_tablo"));
        words = rows.step() ? rows.int64(0) : 0;
    }
    // The engine's sort computes a sort key a row, some eighty times what the
    // walk through our sort-key index spends on a word; through a plain
    // index the walk would sort the whole table.
    switch (way.order) {
    case SearchWay::Sort:
        plan.walkAbove = std::numeric_limits<qint64>::max();
        break;
    case SearchWay::Walk:
        plan.walkAbove = -1;
        break;
    case SearchWay::ChooseOrder:
        plan.walkAbove = hasSortKeyIndex(db.handle()) ? qMax<qint64>(words / 80, 1000)
                                                      : std::numeric_limits<qint64>::max();
        break;
    }

    if (way.find != SearchWay::Scan && way.find != SearchWay::Index &&
        FoldedMeanings::needle(statement.text) && db.searchCaches().foldedMeanings()) {
        plan.inMemory = true;
        return plan;
    }
    const QString match = paramValue(statement, QStringLiteral(":m"));
    if (match.isEmpty() || way.find == SearchWay::Scan || way.find == SearchWay::Memory ||
        !hasMeaningIndex(db.handle()))
        return plan;
    if (way.find == SearchWay::Index) {
        plan.indexed = true;
        return plan;
    }
    // Each candidate of the index costs a random visit to its row, some
    // four times what the scan spends on a row straight through the table:
    // past a fifth of the table the scan is quicker (measured at a million
    // words).
    const qint64 limit = words / 5;
    Statement count = db.prepareOnce(
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %1 MATCH ?1 LIMIT ?2)")
            .arg(QLatin1String(kMeaningIndexName)));
    count.bind(1, match);
    count.bind(2, limit + 1);
    plan.indexed = count.step() && count.int64(0) <= limit;
    return plan;
}

} // namespace

QString wholeOrderSql() {
    return QStringLiteral("SELECT rowid FROM lekvor_tablo ORDER BY ") + orderBySql();
}

SearchStatement searchStatement(const QString& searchText, SearchMode mode) {
    if (searchText == QLatin1String("*"))
        return {wholeOrderSql(), {}, SearchStatement::All};
    const QString table = QStringLiteral("SELECT rowid FROM lekvor_tablo");
    const QString order = QStringLiteral(" ORDER BY ") + orderBySql();
    if (mode == ByMeaning) {
        const QString pattern = QLatin1Char('%') + searchText + QLatin1Char('%');
        const QString match = trigramQuery(searchText);
        if (match.isEmpty())
            return {meaningScanSql(),
                    {{QStringLiteral(":p"), pattern}},
                    SearchStatement::Meaning,
                    searchText};
        // The index names the candidates; LIKE alone decides.
        return {meaningFilterSql(true) + order,
                {{QStringLiteral(":p"), pattern}, {QStringLiteral(":m"), match}},
                SearchStatement::Meaning,
                searchText};
    }

    SearchStatement s;
    s.params.append({QStringLiteral(":p"), searchText + QLatin1Char('%')});
    // The key range. Keys join letter by letter, so the text's key is built
    // the same way; I, ı, İ, i, î and Î are one letter to LIKE but two to
    // the key (ı is h + mark, just below i), so they end the range with both.
    QString low;
    QString high;
    for (const char32_t c : searchText.toUcs4()) {
        // NOCASE stops comparing at a NUL, so the range must end before it.
        if (c == U'%' || c == U'_' || c == 0)
            break;
        if (likeTakesForI(c)) {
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

QString SearchStatement::sqlSelecting(const QString& columns) const {
    // Every statement here begins so.
    static const QString rowid = QStringLiteral("SELECT rowid ");
    Q_ASSERT(sql.startsWith(rowid));
    return QStringLiteral("SELECT ") + columns + QLatin1Char(' ') + sql.mid(rowid.size());
}

void setSearchStatement(Query& query, const SearchStatement& statement, SearchWay way) {
    query.clearSql();
    if (statement.kind != SearchStatement::Meaning) {
        query.setSql(statement.sql);
        for (const auto& [name, value] : statement.params)
            query.setParam(name, value);
        // The whole table in order is read once and kept while the file
        // stays as it was: "*" again, and the walk of a large meaning
        // answer, then cost no reading of the index.
        if (statement.kind == SearchStatement::All)
            query.setSearchPlan(std::make_shared<SearchPlan>(SearchPlan{{}, {}, statement.sql, 0}));
        return;
    }
    MeaningPlan plan;
    bool planned = true;
    try {
        const auto db = Database::open(query.databaseName());
        plan = planMeaningSearch(*db, statement, way);
    } catch (const Error&) {
        planned = false; // opening the query reports it, against the plain statement
    }
    // A file without the meaning index (the stock shell's, say) is scanned.
    query.setSql(plan.indexed ? statement.sql : meaningScanSql());
    QList<QPair<QString, QString>> params;
    for (const auto& [name, value] : statement.params) {
        if (plan.indexed || name != QLatin1String(":m")) {
            query.setParam(name, value);
            params.append({name, value});
        }
    }
    if (planned) {
        const QString order = QStringLiteral(" ORDER BY ") + orderBySql();
        // In memory, or else (the file changed meanwhile and the meanings
        // grew too large) by the engine as planned.
        query.setSearchPlan(std::make_shared<SearchPlan>(SearchPlan{
            meaningFilterSql(plan.indexed),
            QStringLiteral("SELECT rowid FROM lekvor_tablo WHERE rowid IN (SELECT value FROM "
                           "json_each(?1))") +
                order,
            wholeOrderSql(), plan.walkAbove, plan.inMemory ? statement.text : QString(), params}));
    }
}

void readAheadAfterStartUp(const QString& directory) {
    try {
        countTableAhead(directory, QLatin1String(kTableFile));
        // The whole order, for "*", a large meaning answer and the entry
        // view's jumps: one copy for all, read in short transactions.
        readWholeOrderAhead(directory);
        readAheadForMeaningSearch(directory);
    } catch (const Error&) {
        // The windows report what is wrong when they read.
    }
}

bool readAheadForMeaningSearch(const QString& directory) {
    try {
        // What is read ahead is kept by the connection a view holds open;
        // with none open there is nothing to keep it in.
        const std::shared_ptr<Database> db = Database::find(directory);
        if (!db)
            return false;
        SearchCaches& caches = db->searchCaches();
        if (caches.readFoldedMeaningsAhead())
            return true;
        readWholeOrderAhead(directory);
        return false;
    } catch (const Error&) {
        return true; // the search itself reports what is wrong
    }
}

} // namespace store
