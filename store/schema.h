// The shape of the word table, and the sort key that orders it.
//
// The sort key is plain SQL made only of the engine's built-in replace(), so
// an index over it is kept correct by any program that writes the file, the
// stock sqlite3 shell included. It folds case the Turkish way and maps the
// Turkish letters so that a binary comparison follows the Turkish alphabet
// (a b c ç d e f g ğ h ı i j ... ö p r s ş t u ü v y z). Each Turkish letter
// becomes its base letter followed by U+10FFFF (twice for û), which sorts
// after every character a word can hold, so no letter's key is a prefix of
// another's and a prefix search is a plain key range.
#pragma once

#include <QString>

struct sqlite3;

namespace store {

inline constexpr char kTableName[] = "lekvor_tablo";
inline constexpr char kTableFile[] = "lekvor_tablo.DB";
inline constexpr char kIndexName[] = "sirala";

// The SQL expression of the sort key over the given column expression.
// Queries must use exactly this text for the engine to use the index.
QString sortKeySql(const QString& column = QStringLiteral("Kelime"));

// The same key computed in C++, as the UTF-8 bytes the engine compares:
// compare two keys with memcmp order (QByteArray's operator<), never as
// QString, whose UTF-16 order differs from the engine's above U+FFFF.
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
