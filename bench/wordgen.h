// Made-up Turkish dictionary records: headwords built from Turkish syllables
// and suffixes under vowel harmony, with the share of proper nouns,
// compounds, apostrophe forms and circumflexes a real dictionary has, and
// meanings of real dictionary length drawn from a Turkish word pool.
//
// The same seed gives the same records on every machine: the random numbers
// and every draw from them are our own, never the standard library's
// distributions, whose results differ between library versions.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

// xoshiro256**, seeded through splitmix64.
class Rng {
public:
    explicit Rng(std::uint64_t seed);
    std::uint64_t next();
    std::uint64_t below(std::uint64_t n); // 0 .. n-1
    double unit();                        // [0, 1)
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t s_[4];
};

// A draw by weight from a fixed list.
class Weighted {
public:
    explicit Weighted(const std::vector<double>& weights);
    size_t draw(Rng& rng) const;
    size_t size() const { return cumulative_.size(); }

private:
    std::vector<double> cumulative_;
};

// One word record as UTF-8; anlam2 empty means NULL.
struct WordRecord {
    std::string kelime;
    std::string anlam1;
    std::string anlam2;
};

class WordGenerator {
public:
    explicit WordGenerator(std::uint64_t seed);

    void next(WordRecord& record);

    // Meanings alone, for tables whose headwords come from elsewhere.
    void meanings(WordRecord& record, const std::string& headword);

    // The word pool of the meanings, most frequent first.
    const std::vector<std::string>& pool() const { return pool_; }

private:
    std::string stem(int syllables);
    std::string headword();
    std::string sentence(int words, const std::string& include);
    const std::string& poolWord() { return pool_[zipf_.draw(rng_)]; }

    Rng rng_;
    std::vector<std::string> pool_;
    Weighted zipf_;
    std::vector<std::string> recent_; // headwords for homographs
    size_t recentAt_ = 0;
};

// Characters (not bytes) in UTF-8 text.
size_t utf8Length(const std::string& text);

// The text with its first letter made a capital the Turkish way (i to İ,
// ı to I), or every letter when all is set.
std::string turkishUpper(const std::string& text, bool all = false);

} // namespace bench
