// Fuzz target of the look-up layer's text handling: any bytes are a text as
// a reader meets it (UTF-8, broken sequences replaced; an input that begins
// with 0xFF is UTF-16 instead, so lone surrogates get through). The look-up
// must never crash or hang, and what it gives must hold together: every
// entry a row of the fixture table, each row once, suggestions only when
// nothing else was found, and found for the text again alike.
//
// Built with clang's -fsanitize=fuzzer this is a libFuzzer target; built
// with FUZZ_STANDALONE it is a bounded mutation runner (runner.h).
#include "lookup/lookup.h"
#include "support/wordtable.h"

#include <QSet>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Fixture {
    QTemporaryDir dir;
    QSet<QString> headwords;
    std::unique_ptr<lookup::Lookup> look;

    Fixture() {
        QList<support::Word> words;
        for (const char* w :
             {"kitap", "ağaç", "renk", "gitmek", "kâğıt", "sisli", "şişli", "İstanbul", "ev",
              "ne zaman", "o", "su", "ırmak", "Işık", "ışık", "ii", "ıı"}) {
            const QString word = QString::fromUtf8(w);
            headwords.insert(word);
            words.append({word, word + QStringLiteral(" 1"), {}});
        }
        const QString file = support::tableFile(dir.path());
        support::makeWordTable(file, words);
        look = std::make_unique<lookup::Lookup>(file);
        look->loadMorphology();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

bool runOne(const uint8_t* data, size_t size) {
    QString text;
    if (size > 0 && data[0] == 0xFF)
        text = QString(reinterpret_cast<const QChar*>(data + 1), qsizetype((size - 1) / 2));
    else
        text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    Fixture& f = fixture();
    const lookup::Result r = f.look->find(text);
    QSet<QString> seen;
    bool suggestion = false;
    for (const lookup::Entry& e : r.entries) {
        const QString row = e.headword + QLatin1Char('|') + e.meaning1;
        if (!f.headwords.contains(e.headword) || e.meaning1 != e.headword + QStringLiteral(" 1") ||
            seen.contains(row)) {
            std::fprintf(stderr, "entry %s is not a row of the table, or came twice\n",
                         qPrintable(row));
            return false;
        }
        seen.insert(row);
        suggestion = suggestion || e.how == lookup::How::Suggestion;
    }
    if (suggestion && r.foundSomething()) {
        std::fprintf(stderr, "suggestions beside entries found\n");
        return false;
    }
    const lookup::Result again = f.look->find(text);
    if (again.entries.size() != r.entries.size()) {
        std::fprintf(stderr, "a second look-up gave %d entries, not %d\n",
                     int(again.entries.size()), int(r.entries.size()));
        return false;
    }
    return true;
}

} // namespace

#ifndef FUZZ_STANDALONE

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!runOne(data, size))
        __builtin_trap();
    return 0;
}

#else

#include "runner.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return fuzz::runnerMain(argc, argv,
                            {"fuzz_lookup", QStringLiteral(FUZZ_CORPUS "/lookup"),
                             QStringLiteral(FUZZ_CORPUS "/lookup.dict"), 4096,
                             [](const QByteArray& input) {
                                 // An exact-size copy, so that reading past the end is caught.
                                 std::vector<uint8_t> exact(input.begin(), input.end());
                                 return runOne(exact.data(), exact.size());
                             }});
}

#endif
