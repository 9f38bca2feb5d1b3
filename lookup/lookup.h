// The look-up layer: a word as a reader meets it (inflected, typed without
// Turkish letters, misspelt, with an apostrophe suffix or punctuation) to
// the entries of the word table, each with how it was found.
//
// The steps, in order: the exact headword (Turkish case, circumflex-blind,
// as the search window matches); its dictionary forms (Snowball, consonant
// mutation, the verb's -mak/-mek, and hunspell-tr's stems only when nothing
// else was found, since loading it costs half a second); the headwords that
// read the same without Turkish letters; and, when nothing at all was found,
// a few headwords one edit away, as suggestions.
#pragma once

#include <QList>
#include <QString>
#include <memory>

namespace lookup {

enum class How { Exact, Form, Ascii, Suggestion };

struct Entry {
    QString headword;
    How how;
    QString found; // what was looked up to reach it, e.g. "ağacını → ağaç"
    QString meaning1, meaning2;
};

struct Result {
    QString input;
    QList<Entry> entries; // best first
    // Words past the first kMaxWords of a long text were left out.
    bool shortened = false;
    // Something other than suggestions.
    bool foundSomething() const;
};

// How many words of one text are looked up, and the longest word taken.
inline constexpr int kMaxWords = 16;
inline constexpr int kMaxWordLength = 64;

class Lookup {
public:
    // Opens read-only; throws store::Error if unusable.
    explicit Lookup(const QString& tablePath);
    ~Lookup();
    Lookup(const Lookup&) = delete;
    Lookup& operator=(const Lookup&) = delete;

    // Any text as met.
    Result find(const QString& text);
    // Optional warm-up for resident use (hunspell load, and the headwords
    // read once, folded, for quick suggestions), idempotent.
    void loadMorphology();
    // Non-empty message when hunspell-tr is absent.
    QString missingMorphology() const;
    // Where hunspell-tr's tr_TR.aff and tr_TR.dic are looked for (the
    // Debian package's place by default); for tests, before any find().
    void setMorphologyDirectory(const QString& directory);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// "exact", "form", "ascii", "suggestion"
QString howName(How how);

} // namespace lookup
