// The shape of the word table, and the sort key that orders it.
//
// The sort key is plain SQL made only of the engine's built-in replace() and
// its built-in NOCASE collation, so an index over it is kept correct by any
// program that writes the file, the stock sqlite3 shell included. It folds
// case the Turkish way and maps the Turkish letters so that a comparison
// follows the Turkish alphabet (a b c ç d e f g ğ h ı i j ... ö p r s ş t u ü
// v y z). Each Turkish letter, capital or small, becomes its base letter
// followed by U+10FFFF (twice for û), which sorts after every character a
// word can hold, so no letter's key is a prefix of another's and a prefix
// search is a plain key range. I becomes ı's key, İ becomes i, and the
// Kelvin sign k, as the engine's lower() has it; NOCASE folds the other
// capitals A to Z.
#pragma once

#include <QString>

struct sqlite3;

namespace store {

inline constexpr char kTableName[] = "lekvor_tablo";
inline constexpr char kTableFile[] = "lekvor_tablo.DB";
inline constexpr char kIndexName[] = "sirala";

// The SQL expression of the sort key over the given column expression, with
// its collation (it ends in COLLATE NOCASE). Queries must use exactly this
// text for the engine to use the index.
QString sortKeySql(const QString& column = QStringLiteral("Kelime"));

// The order of both views: the sort key, then Kelime itself (so words that
// differ only in case keep a fixed order), then rowid. It is the order of our
// index sirala, so the engine needs no sort for it. Use it after ORDER BY.
QString orderBySql();

// The same key computed in C++, as the UTF-8 bytes the engine compares
// (A to Z already small, as NOCASE takes them): compare two keys with memcmp
// order (QByteArray's operator<), never as QString, whose UTF-16 order
// differs from the engine's above U+FFFF. Bound as a parameter it compares
// with sortKeySql() as the engine compares two keys.
QByteArray sortKey(const QString& text);

// The character appended to a base letter to make its Turkish variant.
inline constexpr char32_t kKeyMark = 0x10FFFF;

// Creates an empty word table with its index in an open, empty database.
// Throws store::Error on failure.
void createWordTable(sqlite3* db);

// The statements createWordTable runs, for documentation and the data command.
QString createTableSql();
QString createIndexSql();

} // namespace store
