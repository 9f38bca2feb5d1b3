// The small word table the search fuzz targets run against: words and
// meanings chosen where a narrowed search could lose or add a row (Turkish
// letters in both cases, I and İ, circumflexes, the Kelvin sign, combining
// marks, wildcard characters, quotes, blanks, NUL, characters beyond the
// Basic Multilingual Plane, empty and NULL fields), each in a few forms.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace store {
class Database;
}

namespace fuzztable {

// The text a fuzz input stands for: UTF-8 with broken sequences replaced,
// or, after a first byte 0xFF, UTF-16 as it comes (lone surrogates too).
QString typedText(const uint8_t* data, size_t size);

// Rows as rowids in order, or the error's text.
struct Rows {
    QList<qint64> ids;
    QString error;
    bool operator==(const Rows&) const = default;
};
QString describe(const Rows& rows);

// Runs a select of rowids with named text parameters.
Rows select(store::Database& db, const QString& sql, const QList<QPair<QString, QString>>& params);

// The table, made in a directory, with what the checks need to know of it.
class SearchTable {
public:
    // Makes DIR/lekvor_tablo.DB through the store's own schema and opens it.
    // Throws store::Error.
    explicit SearchTable(const QString& dir);

    store::Database& db() const { return *db_; }

    // The plain rule: every row whose column, lower-cased, is LIKE the
    // pattern, in the views' order.
    Rows reference(const QString& searchText, int mode) const;

    // The row that shows these three fields (every row differs), or -1.
    qint64 rowid(const QStringList& fields) const { return rowids_.value(fields, -1); }
    QString word(qint64 rowid) const { return words_.value(rowid); }

private:
    std::shared_ptr<store::Database> db_;
    QHash<QStringList, qint64> rowids_;
    QHash<qint64, QString> words_;
    QHash<qint64, int> place_; // each row's place in the views' order
};

} // namespace fuzztable
