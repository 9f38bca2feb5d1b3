#include "lookup.h"

#include "headwords.h"
#include "morphology.h"
#include "store/textrules.h"
#include "words.h"

#include <QSet>
#include <algorithm>

namespace lookup {

bool Result::foundSomething() const {
    return std::any_of(entries.begin(), entries.end(),
                       [](const Entry& e) { return e.how != How::Suggestion; });
}

QString howName(How how) {
    switch (how) {
    case How::Exact:
        return QStringLiteral("exact");
    case How::Form:
        return QStringLiteral("form");
    case How::Ascii:
        return QStringLiteral("ascii");
    case How::Suggestion:
        return QStringLiteral("suggestion");
    }
    return {};
}

namespace {

const QString kArrow = QStringLiteral(" → ");

void appendOnce(QStringList& list, const QString& s) {
    if (!s.isEmpty() && !list.contains(s))
        list.append(s);
}

} // namespace

struct Lookup::Impl {
    explicit Impl(const QString& path) : headwords(path) {}

    Headwords headwords;
    Snowball snowball;
    std::unique_ptr<Speller> speller =
        std::make_unique<Speller>(QStringLiteral("/usr/share/hunspell"));

    // One look-up's entries, each row once.
    struct Found {
        Result& result;
        QSet<qint64> rows;
        int add(const QList<Row>& list, How how, const QString& word) {
            int added = 0;
            for (const Row& r : list) {
                if (rows.contains(r.rowid))
                    continue;
                rows.insert(r.rowid);
                const QString found = how == How::Exact ? word : word + kArrow + r.headword;
                result.entries.append({r.headword, how, found, r.meaning1, r.meaning2});
                ++added;
            }
            return added;
        }
    };

    // The dictionary forms a word may come from, best first: Snowball's
    // stem, a noun's stem, a verb's infinitive. In the ASCII case both
    // infinitives are tried, since a folded i may have been ı.
    QStringList forms(const QString& word, bool ascii) const {
        QStringList out;
        const QString pronoun = pronounOf(word);
        if (!pronoun.isEmpty())
            return {pronoun};
        auto addNoun = [&](const QString& stem) {
            appendOnce(out, stem);
            appendOnce(out, unmutated(stem));
        };
        const QString stem = snowball.stem(word);
        if (stem != word)
            addNoun(stem);
        for (const QString& s : nounStems(word, ascii))
            addNoun(s);
        for (const QString& s : verbStems(word, ascii)) {
            for (const QString& base : {s, unmutated(s)}) {
                if (base.isEmpty())
                    continue;
                if (ascii) {
                    appendOnce(out, base + QStringLiteral("mak"));
                    appendOnce(out, base + QStringLiteral("mek"));
                } else {
                    appendOnce(out, infinitive(base));
                }
            }
        }
        out.removeAll(word);
        return out;
    }

    void findWord(const QString& word, Found& found) {
        int count = found.add(headwords.exact(word), How::Exact, word);
        for (const QString& form : forms(word, false))
            count += found.add(headwords.exact(form), How::Form, word);
        if (!hasTurkishLetter(word)) {
            const QString ascii = store::foldToAscii(word);
            count += found.add(headwords.folded(ascii), How::Ascii, word);
            // A word met as a headword or a form of one was typed as meant.
            for (const QString& form : count > 0 ? QStringList() : forms(ascii, true))
                count += found.add(headwords.folded(store::foldToAscii(form)), How::Ascii, word);
        }
    }

    // hunspell-tr only where the cheap steps found nothing in the whole
    // text: its load is paid there alone, and a word found as met is not
    // the worse for it.
    void findByStems(const QString& word, Found& found) {
        for (const QString& stem : speller->stems(word)) {
            const QStringList candidates = {stem, unmutated(stem), infinitive(stem),
                                            infinitive(unmutated(stem)), snowball.stem(stem)};
            for (const QString& c : candidates) {
                if (!c.isEmpty() && c != word)
                    found.add(headwords.exact(c), How::Form, word);
            }
        }
    }
};

Lookup::Lookup(const QString& tablePath) : d(std::make_unique<Impl>(tablePath)) {}

Lookup::~Lookup() = default;

Result Lookup::find(const QString& text) {
    Result result;
    result.input = text;
    const Words words = wordsOf(text);
    result.shortened = words.shortened;
    const Headwords::Reading reading(d->headwords);
    // What was read is kept for this text's words alone: the table may
    // change between look-ups, and a resident look-up must not grow.
    d->headwords.forget();
    Impl::Found found{result, {}};
    if (!words.asMet.isEmpty())
        found.add(d->headwords.exact(words.asMet), How::Exact, words.asMet);
    if (!words.phrase.isEmpty())
        found.add(d->headwords.exact(words.phrase), How::Exact, words.phrase);
    for (const QString& word : words.words)
        d->findWord(word, found);
    if (!result.foundSomething()) {
        for (const QString& word : words.words)
            d->findByStems(word, found);
    }
    if (result.foundSomething())
        return result;
    // A few words' neighbours: each costs hundreds of index probes, and a
    // long text of unknown words must not take seconds.
    constexpr int kSuggestions = 5;
    constexpr qsizetype kSuggestedWords = 3;
    for (const QString& word : words.words.first(std::min(words.words.size(), kSuggestedWords))) {
        const QString ascii = store::foldToAscii(word);
        if (ascii.size() < 3)
            continue;
        for (const Row& r : d->headwords.near(ascii, kSuggestions)) {
            if (result.entries.size() >= kSuggestions)
                break;
            found.add({r}, How::Suggestion, word);
        }
    }
    return result;
}

void Lookup::loadMorphology() {
    d->speller->load();
    d->headwords.keepFolded();
}

QString Lookup::missingMorphology() const {
    return d->speller->missing();
}

void Lookup::setMorphologyDirectory(const QString& directory) {
    d->speller = std::make_unique<Speller>(directory);
}

} // namespace lookup
