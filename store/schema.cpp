#include "schema.h"

#include "error.h"

#include <sqlite3.h>

#include <array>
#include <utility>
#include <vector>

namespace store {
namespace {

const QString kMark = QString::fromUcs4(&kKeyMark, 1);

// Applied in order. Capitals first (the Turkish ones by hand, since I and İ
// do not follow the ASCII rule), then the lower-case Turkish letters become
// their base letter plus the mark.
std::vector<std::pair<QString, QString>> keySteps() {
    std::vector<std::pair<QString, QString>> steps = {
        {QStringLiteral("İ"), QStringLiteral("i")}, {QStringLiteral("I"), QStringLiteral("ı")},
        {QStringLiteral("Ç"), QStringLiteral("ç")}, {QStringLiteral("Ğ"), QStringLiteral("ğ")},
        {QStringLiteral("Ö"), QStringLiteral("ö")}, {QStringLiteral("Ş"), QStringLiteral("ş")},
        {QStringLiteral("Ü"), QStringLiteral("ü")}, {QStringLiteral("Â"), QStringLiteral("â")},
        {QStringLiteral("Î"), QStringLiteral("î")}, {QStringLiteral("Û"), QStringLiteral("û")},
    };
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (c != 'I')
            steps.emplace_back(QString(QLatin1Char(c)), QString(QLatin1Char(char(c - 'A' + 'a'))));
    }
    const std::array<std::pair<const char*, const char*>, 9> variants = {{
        {"ç", "c"},
        {"ğ", "g"},
        {"ı", "h"},
        {"ö", "o"},
        {"ş", "s"},
        {"ü", "u"},
        {"â", "a"},
        {"î", "i"},
        {"û", "u"},
    }};
    for (const auto& [letter, base] : variants) {
        QString to = QString::fromUtf8(base) + kMark;
        if (QString::fromUtf8(letter) == QStringLiteral("û"))
            to += kMark; // û and ü share u, so û takes two marks
        steps.emplace_back(QString::fromUtf8(letter), to);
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
    return expr;
}

QByteArray sortKey(const QString& text) {
    QString key = text;
    for (const auto& [from, to] : steps())
        key.replace(from, to);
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
