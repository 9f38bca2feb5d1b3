// The shape of the word table, and the sort key that orders it.
//
// The sort key is plain SQL made only of the engine's built-in replace() and
// its built-in NOCASE collation, so an index over it is kept correct by any
// program that writes the file, the stock sqlite3 shell included. It folds
// case the Turkish way and maps the Turkish letters so that a comparison
// follows the Turkish alphabet (a b c ç d e f g ğ h ı i j ... ö p r s ş t u ü
// v y z). Each Turkish letter, capital or small, becomes its base letter
// followed by U+10FFFF, which sorts after every character a word can hold,
// so no letter's key is a prefix of another's and a prefix search is a plain
// key range. â, î and û (and their capitals) become a, i and u: a word spelt
// with and without the circumflex has one key, and the index's second
// column, the word itself, puts the plain spelling first. I becomes ı's key,
// İ becomes i, and the Kelvin sign k, as the engine's lower() has it; NOCASE
// folds the other capitals A to Z.
//
// The functions below that take the engine's bare handle do so on purpose:
// the files they make and check are opened by the program, the data
// command, the benchmarks' table maker and the tests, each its own way (the
// tests with the bare C API, to see a file as another program would), and a
// Connection cannot take over a handle it did not open. They fail as the
// layer does, with the engine's own text: a schema that cannot be read
// throws store::Error, never reads as an index missing.
#pragma once

#include <QString>
#include <QStringList>

struct sqlite3;

namespace store {

inline constexpr char kTableName[] = "lekvor_tablo";
inline constexpr char kTableFile[] = "lekvor_tablo.DB";
inline constexpr char kIndexName[] = "sirala";
// The meaning index: a contentless trigram index over both meanings, folded
// by meaningFoldSql(), kept by triggers of plain SQL (so the stock sqlite3
// shell keeps it right too). A file without it is searched by a full scan.
inline constexpr char kMeaningIndexName[] = "lekvor_anlam";
// The one trigram the index gives a row it cannot read whole (a meaning
// holding a NUL), and every search's query takes in: three U+FFFF, which
// no search text's pieces hold.
inline constexpr char16_t kMeaningIndexAlways[] = u"\uFFFF\uFFFF\uFFFF";
inline constexpr char kMeaningIndexAlwaysSql[] = "char(65535, 65535, 65535)";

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

// True when the key folds c as LIKE folds it: the letters LIKE takes for c
// are the letters with c's key, so a key range can stand for it. Letters
// beyond the table are left out rather than trusted to agree.
bool keyFoldsLikeLike(char32_t c);
// The letters LIKE takes for i (i, I, ı, İ, î, Î): one letter to LIKE, two
// to the key, ı's (h + mark) just below i's.
bool likeTakesForI(char32_t c);

// The character appended to a base letter to make its Turkish variant.
inline constexpr char32_t kKeyMark = 0x10FFFF;

// Creates an empty word table with its indexes in an open, empty database.
// Throws store::Error on failure.
void createWordTable(sqlite3* db);

// The folding of a meaning before the trigram index reads it, as SQL over a
// column expression: I, ı and İ become i and the Kelvin sign k, which is how
// LIKE takes them and how the index's own case folding does not. Every other
// letter LIKE folds among A-Z, a-z and the Turkish letters the index folds
// alike (see meaningFoldsLikeLike).
QString meaningFoldSql(const QString& column);
// The same folding in C++, for the search text.
QString meaningFold(const QString& text);
// True when the index's folding of c, after meaningFold, is LIKE's: only such
// characters of a search text can be looked up in the index.
bool meaningFoldsLikeLike(char32_t c);

// Adds the meaning index with its triggers to a database holding the word
// table, fills it from the rows already there and merges it into one
// segment. Throws store::Error.
void createMeaningIndex(sqlite3* db);
// Whether the statement that made an index is createIndexSql()'s, and
// whether the database's sirala is that index (not a plain one made by hand).
bool isSortKeyIndexSql(const QString& sql);
bool hasSortKeyIndex(sqlite3* db);

// Removes the meaning index and its triggers, if there. Throws store::Error.
void dropMeaningIndex(sqlite3* db);
// The statements that make the meaning index and fill it, in order (the
// fill last), as createMeaningIndex runs them.
QStringList createMeaningIndexSql();
// True when the database has the meaning index as createMeaningIndex makes
// it, kept by all its triggers.
bool hasMeaningIndex(sqlite3* db);

// Files made before circumflexes were matched as plain letters: their
// sirala kept â, î and û apart in the key (so â-words sorted after every
// a-word and a prefix range missed them), and their meaning index kept the
// circumflex in its trigrams. The words are fine; the two indexes must be
// made again (upgradeIndexes). An index made by hand is not an earlier one.
bool isEarlierSortKeyIndexSql(const QString& sql);
bool hasEarlierSortKeyIndex(sqlite3* db);
// The meaning index with all its parts, but not as this version makes it.
bool hasEarlierMeaningIndex(sqlite3* db);
bool needsIndexUpgrade(sqlite3* db);
// Makes the earlier indexes again, in one transaction (so a reader sees
// either the old file or the new), and leaves the rows as they are. Gives
// the names of the indexes made again (none when all are current). Throws
// store::Error.
QStringList upgradeIndexes(sqlite3* db);
// The statements an earlier version made sirala and the meaning index with,
// in order, for a table already there (the last fills the meaning index from
// its rows): for tests and benchmarks of the upgrade.
QStringList earlierIndexesSql();

// The statements createWordTable runs, for documentation and the data command.
QString createTableSql();
QString createIndexSql();

} // namespace store
