#include "schema.h"

#include "error.h"
#include "textrules.h"

#include <sqlite3.h>
#include <string_view>
#include <utility>
#include <vector>

namespace store {
namespace {

const QString kMark = QString::fromUcs4(&kKeyMark, 1);

// Each Turkish letter, capital or small, goes straight to its base letter
// plus the mark (I and İ too, which do not follow the ASCII rule); â, î and
// û go to their plain letters, so that a word and its spelling without the
// circumflex share a key and stand together, ordered by the word itself
// (the plain one first: its letter's byte is the lower); the other capitals
// A to Z are left to the NOCASE collation. One replace() per letter form,
// twenty in all, in the table's order: the engine's parser allows only some
// 29 nested calls in an index's expression.
//
// Files made before the circumflex was folded have a key that kept â, î and
// û apart, as their letters plus the mark (û plus two, apart from ü).
std::vector<std::pair<QString, QString>> keySteps(bool circumflexApart) {
    std::vector<std::pair<QString, QString>> steps;
    for (const Letter& l : kLetters) {
        const int marks = circumflexApart ? l.earlierKeyMarks : l.keyMarks;
        const QString to = QString(QChar(l.keyBase)) + kMark.repeated(marks);
        for (const char16_t form : {l.small, l.capital}) {
            if (QString(QChar(form)) != to) // i and k stand for themselves
                steps.emplace_back(QString(QChar(form)), to);
        }
    }
    return steps;
}

const std::vector<std::pair<QString, QString>>& steps() {
    static const auto s = keySteps(false);
    return s;
}

// The order the meaning index's steps were first written in. The folded
// text does not depend on it, but the index's statements do, and the files
// keep them: it must stay.
constexpr char16_t kMeaningStepOrder[] = u"Iıİ\u212AâÂîÎûÛ";

// The meaning index's own folding: the letters LIKE takes for a plain letter
// (the dot of the i, the Kelvin sign, the circumflex), which the trigram
// tokenizer's case folding keeps apart. Files made before circumflexes were
// folded kept them.
std::vector<std::pair<QString, QString>> meaningSteps(bool circumflexKept) {
    std::vector<std::pair<QString, QString>> s;
    for (const char16_t form : std::u16string_view(kMeaningStepOrder)) {
        const Letter* l = letterOf(form);
        const bool circumflex = l->keyMarks != l->earlierKeyMarks;
        if (l->likePlain && form != l->plain && !(circumflexKept && circumflex))
            s.emplace_back(QString(QChar(form)), QString(QChar(l->plain)));
    }
    return s;
}

const std::vector<std::pair<QString, QString>>& meaningSteps() {
    static const auto s = meaningSteps(false);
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

namespace {

using Steps = std::vector<std::pair<QString, QString>>;

QString replaceChain(const QString& column, const Steps& steps) {
    QString expr = column;
    for (const auto& [from, to] : steps)
        expr = QStringLiteral("replace(%1,%2,%3)").arg(expr, sqlLiteral(from), sqlLiteral(to));
    return expr;
}

QString indexSql(const Steps& steps) {
    // Kelime rides along so that a search can check its LIKE rule without
    // visiting the table.
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3 COLLATE NOCASE, Kelime)")
        .arg(QLatin1String(kIndexName), QLatin1String(kTableName),
             replaceChain(QStringLiteral("Kelime"), steps));
}

QStringList meaningIndexSql(const Steps& steps) {
    const QString index = QLatin1String(kMeaningIndexName);
    const QString table = QLatin1String(kTableName);
    // Both meanings as one text: one tokenizer pass a row instead of two,
    // which is most of the cost of building the index. A trigram across the
    // line break only adds a candidate, and LIKE turns that away.
    // The tokenizer stops at a NUL (which replace() cannot take out), so a
    // row holding one is given the mark that every search takes in.
    const auto values = [&](const QString& row) {
        const QString text =
            QStringLiteral("ifnull(%1.Anlam1, '') || char(10) || ifnull(%1.Anlam2, '')").arg(row);
        return QStringLiteral("%1.rowid, CASE WHEN instr(%2, char(0)) THEN %3 ELSE %4 END")
            .arg(row, text, kMeaningIndexAlwaysSql, replaceChain(text, steps));
    };
    // A contentless index must be told a removed row's exact folded text.
    const QString add =
        QStringLiteral("INSERT INTO %1 (rowid, anlam) VALUES (%2);").arg(index, values("new"));
    const QString remove =
        QStringLiteral("INSERT INTO %1 (%1, rowid, anlam) VALUES ('delete', %2);")
            .arg(index, values("old"));
    return {
        QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(anlam, content='', detail=none, "
                       "columnsize=0, tokenize='trigram')")
            .arg(index),
        QStringLiteral("CREATE TRIGGER %1_ekle AFTER INSERT ON %2 BEGIN %3 END")
            .arg(index, table, add),
        QStringLiteral("CREATE TRIGGER %1_sil AFTER DELETE ON %2 BEGIN %3 END")
            .arg(index, table, remove),
        QStringLiteral("CREATE TRIGGER %1_degis AFTER UPDATE ON %2 WHEN old.rowid IS NOT "
                       "new.rowid OR old.Anlam1 IS NOT new.Anlam1 OR old.Anlam2 IS NOT "
                       "new.Anlam2 BEGIN %3 %4 END")
            .arg(index, table, remove, add),
        QStringLiteral("INSERT INTO %1 (rowid, anlam) SELECT %2 FROM %3")
            .arg(index, values(table), table),
    };
}

// The statements the meaning index is kept by: its table and three
// triggers, as they stand in sqlite_schema.
constexpr int kMeaningObjects = 4;

// The text of an object in sqlite_schema, or a null string. A file that
// cannot be read is an error, not a file without the object: taken for one,
// it would be searched without its indexes, or made again over them.
QString schemaSql(sqlite3* db, const char* type, const QString& name) {
    sqlite3_stmt* st = nullptr;
    const auto fail = [&] {
        const QString message = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(st);
        throw Error(message);
    };
    if (sqlite3_prepare_v2(db,
                           "SELECT sql FROM sqlite_schema WHERE type = ?1 AND name = ?2 "
                           "COLLATE NOCASE",
                           -1, &st, nullptr) != SQLITE_OK)
        fail();
    const QByteArray n = name.toUtf8();
    sqlite3_bind_text(st, 1, type, -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, n.constData(), int(n.size()), SQLITE_TRANSIENT);
    QString sql;
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sql = text ? QString::fromUtf8(text, sqlite3_column_bytes(st, 0)) : QStringLiteral("");
    } else if (rc != SQLITE_DONE) {
        fail();
    }
    sqlite3_finalize(st);
    return sql;
}

enum class MeaningIndex { None, Current, Earlier };

MeaningIndex meaningIndexState(sqlite3* db) {
    const QString index = QLatin1String(kMeaningIndexName);
    const QStringList current = meaningIndexSql(meaningSteps());
    const struct {
        const char* type;
        QString name;
    } objects[kMeaningObjects] = {{"table", index},
                                  {"trigger", index + QStringLiteral("_ekle")},
                                  {"trigger", index + QStringLiteral("_sil")},
                                  {"trigger", index + QStringLiteral("_degis")}};
    bool same = true;
    for (int i = 0; i < kMeaningObjects; ++i) {
        const QString sql = schemaSql(db, objects[i].type, objects[i].name);
        // The triggers too: an index no longer kept up to date would lose rows.
        if (sql.isNull())
            return MeaningIndex::None;
        same = same && sql.simplified() == current[i].simplified();
    }
    // Only this program makes it: any other text is an earlier version's.
    return same ? MeaningIndex::Current : MeaningIndex::Earlier;
}

} // namespace

QString sortKeySql(const QString& column) {
    return replaceChain(column, steps()) + QStringLiteral(" COLLATE NOCASE");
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
    return indexSql(steps());
}

QString meaningFoldSql(const QString& column) {
    return replaceChain(column, meaningSteps());
}

QString meaningFold(const QString& text) {
    QString folded = text;
    for (const auto& [from, to] : meaningSteps())
        folded.replace(from, to);
    return folded;
}

bool meaningFoldsLikeLike(char32_t c) {
    // ASCII and the table's letters, capital or small: the index folds
    // their case by the same simple mapping LIKE uses, and meaningFold the
    // rest. Other scripts are left to the full scan rather than trusted to
    // agree.
    return (c > 0 && c < 0x80) || letterOf(c);
}

bool likeTakesForI(char32_t c) {
    const Letter* l = letterOf(c);
    return c == U'i' || c == U'I' || (l && l->likePlain && l->plain == u'i');
}

bool keyFoldsLikeLike(char32_t c) {
    if (likeTakesForI(c))
        return false;
    if (c < 0x80)
        return true;
    // A letter of its own to both, or its plain letter to both.
    const Letter* l = letterOf(c);
    return l && (!l->likePlain || (l->keyBase == l->plain && l->keyMarks == 0));
}

QStringList createMeaningIndexSql() {
    return meaningIndexSql(meaningSteps());
}

// Filled with its own merging held back and merged whole at the end. Left
// to merge as it fills, the index is left halfway through merging its
// largest parts, and the engine goes on with that 64 writes at a time:
// one write in 64 then rewrote a few hundred pages (200 ms at ten million
// words) for as long as the merge lasted. Merging once at the end costs
// no more than merging along the way.
void createMeaningIndex(sqlite3* db) {
    const QStringList sql = createMeaningIndexSql();
    const QString index = QLatin1String(kMeaningIndexName);
    const auto set = [&](const char* option, int value) {
        exec(db, QStringLiteral("INSERT INTO %1 (%1, rank) VALUES ('%2', %3)")
                     .arg(index, QLatin1String(option))
                     .arg(value));
    };
    for (qsizetype i = 0; i + 1 < sql.size(); ++i)
        exec(db, sql[i]);
    set("automerge", 0);
    set("crisismerge", 1000); // the engine's most segments a level is 2000
    exec(db, sql.last());
    exec(db, QStringLiteral("INSERT INTO %1 (%1) VALUES ('optimize')").arg(index));
    // Back to the engine's own settings, which every later write follows.
    set("automerge", 4);
    set("crisismerge", 16);
}

bool isSortKeyIndexSql(const QString& sql) {
    // The engine keeps the statement's text as written, bar the blanks.
    return sql.simplified() == createIndexSql().simplified();
}

bool isEarlierSortKeyIndexSql(const QString& sql) {
    static const QString earlier = indexSql(keySteps(true)).simplified();
    return sql.simplified() == earlier;
}

bool hasSortKeyIndex(sqlite3* db) {
    return isSortKeyIndexSql(schemaSql(db, "index", QLatin1String(kIndexName)));
}

bool hasEarlierSortKeyIndex(sqlite3* db) {
    return isEarlierSortKeyIndexSql(schemaSql(db, "index", QLatin1String(kIndexName)));
}

void dropMeaningIndex(sqlite3* db) {
    const QString index = QLatin1String(kMeaningIndexName);
    for (const char* trigger : {"_ekle", "_sil", "_degis"})
        exec(db, QStringLiteral("DROP TRIGGER IF EXISTS %1%2").arg(index, QLatin1String(trigger)));
    exec(db, QStringLiteral("DROP TABLE IF EXISTS %1").arg(index));
}

bool hasMeaningIndex(sqlite3* db) {
    return meaningIndexState(db) == MeaningIndex::Current;
}

bool hasEarlierMeaningIndex(sqlite3* db) {
    return meaningIndexState(db) == MeaningIndex::Earlier;
}

QStringList earlierIndexesSql() {
    QStringList sql = {indexSql(keySteps(true))};
    sql += meaningIndexSql(meaningSteps(true));
    return sql;
}

bool needsIndexUpgrade(sqlite3* db) {
    return hasEarlierSortKeyIndex(db) || hasEarlierMeaningIndex(db);
}

QStringList upgradeIndexes(sqlite3* db) {
    exec(db, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        QStringList rebuilt;
        // Asked again inside the transaction: another run may have done it.
        if (hasEarlierSortKeyIndex(db)) {
            exec(db, QStringLiteral("DROP INDEX %1").arg(QLatin1String(kIndexName)));
            exec(db, createIndexSql());
            rebuilt << QLatin1String(kIndexName);
        }
        if (hasEarlierMeaningIndex(db)) {
            dropMeaningIndex(db);
            createMeaningIndex(db);
            rebuilt << QLatin1String(kMeaningIndexName);
        }
        exec(db, QStringLiteral("COMMIT"));
        return rebuilt;
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void createWordTable(sqlite3* db) {
    exec(db, QStringLiteral("BEGIN"));
    try {
        exec(db, createTableSql());
        exec(db, createIndexSql());
        createMeaningIndex(db);
        exec(db, QStringLiteral("COMMIT"));
    } catch (...) {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

} // namespace store
