#include "schema.h"

#include "error.h"

#include <array>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace store {
namespace {

const QString kMark = QString::fromUcs4(&kKeyMark, 1);

// Each Turkish letter, capital or small, goes straight to its base letter
// plus the mark (I and İ by hand, since they do not follow the ASCII rule);
// the other capitals A to Z are left to the NOCASE collation. One replace()
// per letter form: the engine's parser allows only some 25 nested calls.
std::vector<std::pair<QString, QString>> keySteps() {
    const std::array<std::pair<const char*, const char*>, 9> variants = {{
        {"çÇ", "c"},
        {"ğĞ", "g"},
        {"ıI", "h"},
        {"öÖ", "o"},
        {"şŞ", "s"},
        {"üÜ", "u"},
        {"âÂ", "a"},
        {"îÎ", "i"},
        {"ûÛ", "u"},
    }};
    std::vector<std::pair<QString, QString>> steps = {
        {QStringLiteral("İ"), QStringLiteral("i")},
        // The Kelvin sign lower-cases to k, so LIKE takes it for k; the key
        // must too, or a prefix range on "k" would miss such a word.
        {QString(QChar(0x212A)), QStringLiteral("k")},
    };
    for (const auto& [letters, base] : variants) {
        QString to = QString::fromUtf8(base) + kMark;
        if (QString::fromUtf8(letters).startsWith(QStringLiteral("û")))
            to += kMark; // û and ü share u, so û takes two marks
        for (const QChar letter : QString::fromUtf8(letters))
            steps.emplace_back(QString(letter), to);
    }
    return steps;
}

const std::vector<std::pair<QString, QString>>& steps() {
    static const auto s = keySteps();
    return s;
}

QString sqlLiteral(const QString& s) {
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

void exec(sqlite3* db, const QString& sql) {
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        QString message = QString::fromUtf8(err ? err : sqlite3_errmsg(db));
        sqlite3_free(err);
        throw Error(message);
    }
}

} // namespace

QString sortKeySql(const QString& column) {
    QString expr = column;
    for (const auto& [from, to] : steps())
        expr = QStringLiteral("replace(%1,%2,%3)").arg(expr, sqlLiteral(from), sqlLiteral(to));
    return expr + QStringLiteral(" COLLATE NOCASE");
}

QString orderBySql() {
    // The index's own order (key, Kelime, then the rowid every index ends
    // with), so the engine reads it from the index with no sorting.
    return sortKeySql() + QStringLiteral(", Kelime, rowid");
}

QByteArray sortKey(const QString& text) {
    QString key = text;
    for (const auto& [from, to] : steps())
        key.replace(from, to);
    // NOCASE compares as if A to Z were small letters.
    for (QChar& c : key) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return key.toUtf8();
}

QString createTableSql() {
    return QStringLiteral("CREATE TABLE %1 (Kelime VARCHAR(40), Anlam1 TEXT, Anlam2 TEXT)")
        .arg(QLatin1String(kTableName));
}

QString createIndexSql() {
    // Kelime rides along so that a search can check its LIKE rule without
    // visiting the table.
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3, Kelime)")
        .arg(QLatin1String(kIndexName), QLatin1String(kTableName), sortKeySql());
}

void createWordTable(sqlite3* db) {
    exec(db, QStringLiteral("BEGIN"));
    try {
        exec(db, createTableSql());
        exec(db, createIndexSql());
        exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace store
