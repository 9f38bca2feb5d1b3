// sarvelik-bench-data: makes the word tables the benchmarks run on.
//
//   sarvelik-bench-data synthetic DIR WORDS [--seed N] [--force]
//   sarvelik-bench-data real DIR [--seed N] [--force]
//
// Each writes DIR/lekvor_tablo.DB and DIR/made-by.txt; a table whose
// made-by.txt already says the same is kept, so a second run costs nothing.
// "real" takes its headwords from hunspell-tr and its meanings from FreeDict
// English-Turkish; it exits with 3 and says so when hunspell-tr is missing.

#include "realwords.h"
#include "store/error.h"
#include "store/schema.h"
#include "wordfile.h"
#include "wordgen.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

// Part of the stamp, so raising it puts tables made with the old number out of date.
constexpr int kGeneratorVersion = 2; // raise when the records change
constexpr int kSkipped = 3;

int usage() {
    std::fprintf(stderr, "usage: sarvelik-bench-data synthetic DIR WORDS [--seed N] [--force]\n"
                         "       sarvelik-bench-data real DIR [--seed N] [--force]\n");
    return 2;
}

QString stampPath(const QString& dir) {
    return QDir(dir).absoluteFilePath(QStringLiteral("made-by.txt"));
}

// Tables made under another schema are made again.
QString schemaStamp() {
    // Hashes the SQL that creates the table and its indexes, so a change to any of it alters the
    // stamp. Only the first 12 hex digits are kept.
    const QString sql = store::createTableSql() + store::createIndexSql() +
                        store::createMeaningIndexSql().join(QLatin1Char(';'));
    return QString::fromLatin1(
        QCryptographicHash::hash(sql.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
}

// The stamp must match byte for byte, and the table file must exist too, since a stamp can outlive
// a deleted table. An unreadable stamp counts as out of date.
bool upToDate(const QString& dir, const QByteArray& stamp) {
    QFile file(stampPath(dir));
    return QFileInfo::exists(QDir(dir).absoluteFilePath(QLatin1String(store::kTableFile))) &&
           file.open(QIODevice::ReadOnly) && file.readAll() == stamp;
}

void writeStamp(const QString& dir, const QByteArray& stamp) {
    QFile file(stampPath(dir));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(stamp);
}

void said(const QString& dir, const bench::WrittenTable& t) {
    std::printf("made %s: %lld words in %.1f s, %.1f MB\n", qPrintable(dir), t.words, t.seconds,
                double(t.bytes) / 1e6);
}

int synthetic(const QString& dir, qint64 words, std::uint64_t seed, bool force) {
    const QByteArray stamp = QStringLiteral("synthetic words=%1 seed=%2 generator=%3 schema=%4\n")
                                 .arg(words)
                                 .arg(seed)
                                 .arg(kGeneratorVersion)
                                 .arg(schemaStamp())
                                 .toUtf8();
    if (!force && upToDate(dir, stamp)) {
        std::printf("kept %s (%lld words)\n", qPrintable(dir), words);
        return 0;
    }
    // The old stamp goes before the table is touched: an interrupted run then leaves a table
    // without a stamp, which the next run does not keep.
    QFile::remove(stampPath(dir));
    bench::WordGenerator gen(seed);
    qint64 made = 0;
    // The callback fills one record per call and returns false when there are no more. For words =
    // 2 it fills two records and refuses the third call; for 0 it refuses at once.
    const auto t = bench::writeWordTable(dir, [&](bench::WordRecord& r) {
        if (made == words)
            return false;
        gen.next(r);
        ++made;
        return true;
    });
    writeStamp(dir, stamp);
    said(dir, t);
    return 0;
}

int real(const QString& dir, std::uint64_t seed, bool force) {
    const QString dic = QLatin1String(bench::kHunspellTurkish);
    const QString dict = QLatin1String(bench::kFreedictEngTur);
    // Checked before the old stamp is removed, so a table made earlier keeps its stamp when the
    // word list is gone.
    if (!QFileInfo::exists(dic)) {
        std::printf("skipped the real-word table: %s is missing (apt-get install hunspell-tr)\n",
                    qPrintable(dic));
        return kSkipped;
    }
    // The stamp names the source of the meanings, so installing the dictionary later changes it
    // and the table is made again.
    const bool haveDict = QFileInfo::exists(dict + QStringLiteral(".index"));
    const QByteArray stamp =
        QStringLiteral("real words=%1 meanings=%2 seed=%3 generator=%4 schema=%5\n")
            .arg(dic, haveDict ? dict : QStringLiteral("synthetic"))
            .arg(seed)
            .arg(kGeneratorVersion)
            .arg(schemaStamp())
            .toUtf8();
    if (!force && upToDate(dir, stamp)) {
        std::printf("kept %s (real words)\n", qPrintable(dir));
        return 0;
    }
    QFile::remove(stampPath(dir));
    const std::vector<std::string> words = bench::readHunspellWords(dic);
    std::vector<std::string> definitions;
    if (haveDict)
        definitions = bench::readDictdDefinitions(dict);
    if (definitions.empty())
        std::printf("FreeDict English-Turkish is missing (apt-get install dict-freedict-eng-tur): "
                    "the real-word table gets made-up meanings\n");
    // The word list is in alphabetical order; a dictionary file is not.
    bench::Rng rng(seed);
    std::vector<size_t> order(words.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Shuffles indices rather than the words themselves. Each round swaps the last unsettled slot
    // with one drawn from the first i, itself included: with three words slot 2 is settled first,
    // then slot 1, and slot 0 takes what remains. An empty or one-word list skips the loop.
    for (size_t i = order.size(); i > 1; --i)
        std::swap(order[i - 1], order[rng.below(i)]);
    bench::WordGenerator gen(seed);
    size_t at = 0;
    const auto t = bench::writeWordTable(dir, [&](bench::WordRecord& r) {
        if (at == order.size())
            return false;
        r.kelime = words[order[at++]];
        if (definitions.empty()) {
            gen.meanings(r, r.kelime);
        } else {
            r.anlam1 = definitions[rng.below(definitions.size())];
            // About half the words get a second meaning. The others are given an empty string
            // outright, so nothing from an earlier record stays if the caller reuses one.
            r.anlam2 = rng.chance(0.5) ? definitions[rng.below(definitions.size())] : std::string();
        }
        return true;
    });
    writeStamp(dir, stamp);
    said(dir, t);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    std::uint64_t seed = 1;
    bool force = false;
    // Options are cut out wherever they stand, leaving the positional arguments for the tests
    // below. After a removal i stays put, because the next argument has moved into its place:
    // "synthetic --seed 7 D 1000" becomes "synthetic D 1000".
    for (qsizetype i = 0; i < args.size();) {
        if (args[i] == QLatin1String("--seed") && i + 1 < args.size()) {
            seed = args[i + 1].toULongLong();
            args.remove(i, 2);
        } else if (args[i] == QLatin1String("--force")) {
            force = true;
            args.remove(i);
        } else {
            ++i;
        }
    }
    try {
        if (args.size() == 3 && args[0] == QLatin1String("synthetic")) {
            bool ok = false;
            const qint64 words = args[2].toLongLong(&ok);
            // A negative count is refused because the callback counts up from 0 and would never
            // meet it.
            if (!ok || words < 0)
                return usage();
            return synthetic(args[1], words, seed, force);
        }
        if (args.size() == 2 && args[0] == QLatin1String("real"))
            return real(args[1], seed, force);
    } catch (const store::Error& e) {
        std::fprintf(stderr, "sarvelik-bench-data: %s\n", e.what());
        return 1;
    }
    return usage();
}
