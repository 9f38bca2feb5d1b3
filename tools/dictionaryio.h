// The data command's work with dictionary files of other programs: StarDict
// and dictd, in and out of a word table.
#pragma once

#include "formats/wordlist.h"
#include "wordtable.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tools {

enum class Dictionary { StarDict, Dictd };

// By content: a StarDict .ifo, or a dictd .index.
std::optional<Dictionary> dictionaryBySource(const QString& path);
// By the first bytes of a stream: a StarDict .ifo, or a dictd .index that
// begins with its metadata (a word list's lines can look like index lines).
std::optional<Dictionary> dictionaryByContent(const QByteArray& start);
// By the name's suffix: .ifo or .index.
std::optional<Dictionary> dictionaryByOutput(const QString& path);
QString dictionaryName(Dictionary kind);

struct DictionaryImport {
    ImportResult result;
    formats::ReadCounts counts;
};

// Adds the words of the dictionary at source to the word table in file, as
// importWords() does. A damaged dictionary throws formats::Error naming the
// file and the entry, and nothing is written.
DictionaryImport importDictionary(const QString& file, const QString& source, Dictionary kind);

// The files an export to out makes.
QStringList dictionaryFiles(const QString& out, Dictionary kind);

// Both formats keep their articles in NAME.dict.dz, so an export to out
// would write over those of a dictionary of the other format by the same
// name. Returns that dictionary's .ifo or .index when it stands beside out,
// else an empty string.
QString otherDictionaryBeside(const QString& out, Dictionary kind);

// Writes every word of file as the dictionary out. Returns the number of
// words. Throws store::Error or formats::Error; nothing is written then.
qint64 exportDictionary(const QString& file, const QString& out, Dictionary kind,
                        const formats::DictionaryInfo& info);

} // namespace tools
