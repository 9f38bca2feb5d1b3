// The search view's statements, built from the search text.
//
// Word search keeps the exact rule lower(Kelime) LIKE text% and adds a range
// on the sort key, so the index sirala hands over only the candidates: the
// range covers the text's literal beginning (up to the first '%' or '_', or
// the first letter the key does not fold as LIKE does). LIKE then checks
// every candidate, so the range loses no match and adds none.
//
// Meaning search does the same with the trigram index lekvor_anlam: the
// trigrams of the text's literal pieces name the candidates, and LIKE checks
// them. Texts with no piece of three letters, and files without the index,
// are scanned in full. Where the connection holds the folded meanings
// (meanings.h), a search through them in memory takes the place of both.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace store {

class Query;

// The search view's statement before any search: no rows, the table's fields.
inline constexpr char kEmptySearchSql[] = "select * from lekvor_tablo where 1=2";

enum SearchMode { ByWord = 0, ByMeaning = 1 };

struct SearchStatement {
    QString sql;
    QList<QPair<QString, QString>> params; // name and value, for Query::setParam
    enum Kind { Word, Meaning, All } kind = Word;
    QString text = {}; // the search text of a meaning search

    // The same statement selecting the given columns of the same rows, in
    // the same order, with the same parameters: for a plain engine's side
    // that reads the words with their rowids.
    QString sqlSelecting(const QString& columns) const;
};

// The statement for a search text (as the window lower-cased it) in a mode:
// "*" lists every word in either mode; by word, the words that begin with
// the text; by meaning, the words whose Anlam1 or Anlam2 holds it. '%' and
// '_' in the text stay wildcards. Every statement selects rowid only, so the
// query keeps rowids and reads the fields as they are shown.
SearchStatement searchStatement(const QString& searchText, SearchMode mode);

// Replaces the query's statement (which closes it) and sets its parameters;
// opening it then runs the search. A meaning search over a file without the
// meaning index becomes the full scan here, and a large answer is put in
// order by a walk through sirala rather than by the engine's sort.
//
// The way a meaning search finds and orders its answer is chosen by cost;
// a way can be pinned, so that tests compare every way with the plain
// statement. Index falls back to the scan where the index cannot serve;
// Memory (the connection's folded meanings, meanings.h) falls back to the
// scan where they are not held or the text has a '_'.
struct SearchWay {
    enum Find { ChooseFind, Scan, Index, Memory } find = ChooseFind;
    enum Order { ChooseOrder, Sort, Walk } order = ChooseOrder;
};
void setSearchStatement(Query& query, const SearchStatement& statement, SearchWay way = {});

// Reads ahead, on worker threads, what the first meaning search in the data
// directory would otherwise read at once (the folded meanings, some hundred
// megabytes a second, and the whole table's order that a large answer is
// put in order by), and takes it up once read; true when nothing is left
// to read. Never waits: called again while a meaning search is being typed.
bool readAheadForMeaningSearch(const QString& directory);

// Begins, on worker threads, what the first "*", the entry window and the
// first meaning search in the data directory would otherwise read while the
// user waits: the word table's count, its whole order, and the folded
// meanings (these only where they fit kFoldedMeaningsBudget). For once the
// windows are shown.
void readAheadAfterStartUp(const QString& directory);

} // namespace store
