#include "search.h"

#include "dataset.h"
#include "schema.h"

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

} // namespace

SearchStatement searchStatement(const QString& searchText, int mode) {
    const QString table = QStringLiteral("SELECT rowid FROM lekvor_tablo");
    const QString order = QStringLiteral(" ORDER BY ") + orderBySql();
    if (searchText == QLatin1String("*"))
        return {table + order, {}};
    if (mode == ByMeaning) {
        // Every row is read anyway: straight through the table and a sort of
        // what matches, rather than the index order with a table visit a row.
        // Our LIKE folds case itself, so lower() would only cost a copy of
        // every meaning.
        return {table +
                    QStringLiteral(" NOT INDEXED WHERE Anlam1 LIKE :p OR Anlam2 LIKE :p") +
                    order,
                {{QStringLiteral(":p"), QLatin1Char('%') + searchText + QLatin1Char('%')}}};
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
    query.setSql(statement.sql);
    for (const auto& [name, value] : statement.params)
        query.setParam(name, value);
}

} // namespace store
