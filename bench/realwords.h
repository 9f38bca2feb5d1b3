// Real Turkish text from Debian packages, for a word table of real words:
// the headwords of hunspell-tr's dictionary and the Turkish definitions of
// the English-Turkish FreeDict dictionary (dictd format).
#pragma once

#include <QString>
#include <string>
#include <vector>

namespace bench {

inline constexpr char kHunspellTurkish[] = "/usr/share/hunspell/tr_TR.dic";
inline constexpr char kFreedictEngTur[] = "/usr/share/dictd/freedict-eng-tur";

// The words of a hunspell .dic file (its first line, the count, and the
// affix flags after '/' left out). Empty when the file cannot be read.
std::vector<std::string> readHunspellWords(const QString& dicPath);

// The definitions of a dictd dictionary (<prefix>.index with <prefix>.dict.dz
// or <prefix>.dict), each the entry's text without its headword line, the
// database's own "00-database" entries left out. Empty when unreadable.
std::vector<std::string> readDictdDefinitions(const QString& prefix);

} // namespace bench
