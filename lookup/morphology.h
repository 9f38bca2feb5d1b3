// Dictionary forms of an inflected word: the candidates only, which the
// look-up keeps where they are headwords.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>

struct sb_stemmer;
class Hunspell;

namespace lookup {

// Snowball's Turkish stemmer: nouns' endings only, and it can give a
// non-word ("hatası" → "hatas"); loads in no time.
class Snowball {
public:
    Snowball();
    ~Snowball();
    Snowball(const Snowball&) = delete;
    Snowball& operator=(const Snowball&) = delete;
    QString stem(const QString& word) const;

private:
    sb_stemmer* stemmer_;
};

// hunspell-tr, loaded on first use (half a second, some 33 MB).
class Speller {
public:
    explicit Speller(const QString& directory);
    ~Speller();
    Speller(const Speller&) = delete;
    Speller& operator=(const Speller&) = delete;
    // Empty when the dictionary is there; otherwise what is missing.
    QString missing() const;
    void load();
    bool loaded() const;
    // Its stems; the word itself where it is a word with no stem (the
    // entries flagged "0"). Loads on first use; nothing when missing.
    QStringList stems(const QString& word);

private:
    QString directory_;
    std::unique_ptr<::Hunspell> hunspell_;
};

// The word with its last consonant softened undone ("kitab" → "kitap",
// "ağac" → "ağaç", "reng" → "renk"), or empty when it ends in none.
QString unmutated(const QString& stem);

// The verb's dictionary form: the stem with -mak or -mek by its last vowel.
QString infinitive(const QString& stem);

// Candidates for a verb's stem in an inflected word, by the common endings
// Snowball leaves (voice, tense or participle, person or case), each ending
// matched only where vowel harmony and the d/t rule allow it; the least
// stripped first. With ascii, the word was typed without Turkish letters:
// the endings are matched by their plain letters, and harmony is not.
QStringList verbStems(const QString& word, bool ascii = false);

// The pronoun o, bu or şu a word is a form of ("onları" is o's), or empty.
QString pronounOf(const QString& word);

// The same for a noun: the word without a plural, possessive or case
// ending, the least stripped first.
QStringList nounStems(const QString& word, bool ascii = false);

} // namespace lookup
