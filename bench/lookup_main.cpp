// The look-up layer's reach and speed.
//
//   sarvelik-bench-lookup reach TABLE PROSE [SAMPLE [MISSED]]
//     the share of PROSE's word tokens (letters only, as the look-up splits
//     them; format specifiers, numbers and entities are not words) that are a headword of TABLE,
//     and that the look-up finds anything but suggestions for; with SAMPLE, that many distinct
//     tokens found by a form or without Turkish letters, drawn at random (seed 1) with their first
//     entry, for judging by hand; with MISSED, the most frequent tokens found nothing for.
//   sarvelik-bench-lookup speed TABLE WORDS
//     each line of WORDS looked up in the process, morphology loaded: the
//     median, 95th and 99th percentile and worst time, and peak memory.
#include "bench/wordgen.h"
#include "lookup/lookup.h"
#include "lookup/words.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

QStringList readLines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool hasLetter(const QString& w) {
    return std::any_of(w.begin(), w.end(), [](QChar c) { return c.isLetter(); });
}

long peakKb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

int reach(const QString& table, const QString& prose, int sample, int missed) {
    lookup::Lookup look(table);
    look.loadMorphology();
    QHash<QString, qint64> tokens; // distinct token and its count
    qint64 total = 0;
    // The catalogues' format specifiers ("%s", "%1$s", "%.250s", "%lu"),
    // markup's entities ("&lt;"), escapes and options are not words a reader
    // looks up.
    static const QRegularExpression notWords(
        QStringLiteral("%(\\d+\\$)?[-+#0']*"
                       "(\\d+|\\*)?(\\.(\\d+|\\*))?(hh|h|ll|l|L|q|j|z|t)?[diouxXeEfFgGaAcspnmP]"
                       "|&[a-z]+;"
                       // Escapes, and command-line options ("-t", "--help").
                       "|\\\\[ntr]|(^|(?<=[\\s\\[(|,\"]))--?[A-Za-z][-A-Za-z0-9]*"));
    for (QString line : readLines(prose)) {
        line.replace(notWords, QStringLiteral(" "));
        // Every word of the line, not only the first kMaxWords of it.
        for (const QString& piece : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            for (const QString& w : lookup::wordsOf(piece).words) {
                if (!hasLetter(w))
                    continue;
                ++tokens[w];
                ++total;
            }
        }
    }
    qint64 exact = 0, found = 0;
    // Single letters left are mostly list marks and options' letters.
    qint64 longer = 0, longerFound = 0;
    QStringList judged;
    QHash<QString, QString> firstOf;
    QList<QPair<qint64, QString>> misses;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it) {
        const lookup::Result r = look.find(it.key());
        if (it.key().size() > 1) {
            longer += it.value();
            longerFound += r.foundSomething() ? it.value() : 0;
        }
        if (!r.foundSomething())
            misses.append({it.value(), it.key()});
        if (r.entries.isEmpty())
            continue;
        if (r.entries.front().how == lookup::How::Exact)
            exact += it.value();
        if (r.foundSomething()) {
            found += it.value();
            const lookup::Entry& e = r.entries.front();
            if (e.how == lookup::How::Form || e.how == lookup::How::Ascii) {
                judged.append(it.key());
                firstOf.insert(it.key(), e.headword + QStringLiteral(" (") +
                                             lookup::howName(e.how) + QStringLiteral(") ") +
                                             e.meaning1.left(40));
            }
        }
    }
    std::printf("tokens %lld, distinct %lld\n", qlonglong(total), qlonglong(tokens.size()));
    std::printf("headword as met: %.1f %%\n", 100.0 * double(exact) / double(total));
    std::printf("found by the look-up: %.1f %%\n", 100.0 * double(found) / double(total));
    std::printf("found by the look-up, tokens of two letters or more: %.1f %% of %lld\n",
                100.0 * double(longerFound) / double(longer), qlonglong(longer));
    std::sort(misses.begin(), misses.end(),
              [](const auto& x, const auto& y) { return x.first > y.first; });
    for (int i = 0; i < missed && i < misses.size(); ++i)
        std::printf("  missed %lld %s\n", qlonglong(misses[i].first), qPrintable(misses[i].second));
    std::sort(judged.begin(), judged.end());
    bench::Rng rng(1);
    for (int i = 0; i < sample && !judged.isEmpty(); ++i) {
        const QString w = judged.takeAt(qsizetype(rng.below(quint64(judged.size()))));
        std::printf("  %s -> %s\n", qPrintable(w),
                    qPrintable(firstOf.value(w).split(QLatin1Char('\n')).join(QLatin1Char(' '))));
    }
    return 0;
}

int speed(const QString& table, const QString& words) {
    QElapsedTimer open;
    open.start();
    lookup::Lookup look(table);
    look.loadMorphology();
    std::printf("open and load morphology: %lld ms\n", qlonglong(open.elapsed()));
    std::vector<qint64> ns;
    QList<QPair<qint64, QString>> slowest;
    int found = 0;
    for (const QString& w : readLines(words)) {
        QElapsedTimer t;
        t.start();
        const lookup::Result r = look.find(w);
        ns.push_back(t.nsecsElapsed());
        slowest.append({ns.back(), w});
        found += r.foundSomething();
    }
    std::sort(slowest.begin(), slowest.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    for (int i = 0; i < 10 && i < slowest.size(); ++i)
        std::printf("  slow: %.3f ms %s\n", double(slowest[i].first) / 1e6,
                    qPrintable(slowest[i].second));
    std::sort(ns.begin(), ns.end());
    auto at = [&](double q) { return double(ns[size_t(q * double(ns.size() - 1))]) / 1e6; };
    std::printf(
        "%zu look-ups (%d found): median %.3f ms, p95 %.3f ms, p99 %.3f ms, worst %.3f ms\n",
        ns.size(), found, at(0.5), at(0.95), at(0.99), at(1.0));
    std::printf("peak memory: %ld MB\n", peakKb() / 1024);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() >= 4 && a[1] == QLatin1String("reach"))
        return reach(a[2], a[3], a.size() > 4 ? a[4].toInt() : 0, a.size() > 5 ? a[5].toInt() : 0);
    if (a.size() == 4 && a[1] == QLatin1String("speed"))
        return speed(a[2], a[3]);
    std::fprintf(stderr,
                 "usage: sarvelik-bench-lookup reach TABLE PROSE [SAMPLE] | speed TABLE WORDS\n");
    return 2;
}
