// sarvelik-bench-store: the word store's figures on one word table, each
// beside the bare engine's figure for the same answer.
//
//   sarvelik-bench-store --data DIR [--label NAME] [--tsv FILE] [--seed N]
//                        [--scale F] [--only word,meaning,all,entry,size] [--no-bare]
//
// The program's side drives store::Query and store::Table exactly as the
// search and entry windows do. The bare side is the plainest use of the
// engine's C API on a connection of its own with our text rules registered:
// one statement giving the same rows, stepped to the end for the count, the
// first screenful read, then the current row's meanings. Both sides answer
// every text, alternately first, and their answers are compared: a
// difference is printed and noted in the report, for the figures would mean
// nothing then.

#include "bare.h"
#include "harness.h"
#include "store/dataset.h"
#include "store/engine.h"
#include "store/error.h"
#include "store/schema.h"
#include "store/search.h"
#include "store/textrules.h"
#include "wordgen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <memory>
#include <sqlite3.h>

namespace {

using namespace bench; // the bare side and the texts typed (bare.h)

// --- the program's side

Answer programSearch(store::Query& q, const QString& searchText, store::SearchMode mode) {
    // The statement is replaced on the one query the caller passes in, and that query stays open
    // on this answer after the return. main relies on this: the posts are timed while the search
    // view still holds the result of the last call.
    store::setSearchStatement(q, store::searchStatement(searchText, mode));
    q.open();
    Answer a;
    // The count is asked for before any row is read because it bounds the loop below. It is also
    // part of the answer that gets compared and of the time measured.
    a.count = q.recordCount();
    for (int row = 0; row < qMin<qint64>(kScreen, a.count); ++row)
        a.screen << q.rowText(row, QStringLiteral("Kelime"));
    // An empty result has no current row to read, so the meanings keep their default values and
    // the answer holds only a count of 0.
    if (a.count > 0) {
        a.anlam1 = q.fieldText(QStringLiteral("Anlam1"));
        a.anlam2 = q.fieldText(QStringLiteral("Anlam2"));
    }
    return a;
}

// The screenful the entry grid shows from a row on, and the current meanings.
Answer programScreen(store::Table& t, int from) {
    Answer a;
    a.count = t.recordCount();
    // The upper bound cuts the last screenful short instead of reading past the table. With a
    // screen of 20 and 105 records, from = 95 reads rows 95 to 104, ten in all. The meanings below
    // belong to the table's current record, so callers place the table on row from first.
    for (int row = from; row < qMin(from + kScreen, int(a.count)); ++row)
        a.screen << t.rowText(row, QStringLiteral("Kelime"));
    a.anlam1 = t.fieldText(QStringLiteral("Anlam1"));
    a.anlam2 = t.fieldText(QStringLiteral("Anlam2"));
    return a;
}

// --- sections

struct Run {
    Options opt;
    QString file;
    Bare bare;
    // Seeded once and then drawn from by the sections in turn. posts() run a second time goes on
    // where the first run left off, so leaving a section out with --only can change what later
    // ones pick, even with the same --seed.
    bench::Rng rng;
    bench::Report report;
    qint64 words = 0;
    store::Query query{QStringLiteral("Query1")};
    store::Table table{QStringLiteral("Table1")};
    // Grows over the whole run and is never reset. Each section remembers the value it started
    // with to tell its own differences from earlier ones, and main turns a final value above zero
    // into exit status 1.
    int mismatches = 0;

    // Members are initialised in the order they are declared, so the bare connection is opened on
    // the table file before the two views are built. The views get only the directory here and are
    // opened later, in entryOpen().
    Run(const Options& o, const QString& path, qint64 n)
        : opt(o), file(path), bare(path), rng(o.seed), report(o.label, n), words(n) {
        query.setDatabaseName(opt.dir);
        table.setDatabaseName(opt.dir);
    }

    // The sections ignore the returned bool and look at how far mismatches has moved. Calls stand
    // outside the timed lambdas, so comparing costs neither side anything.
    bool same(const QString& what, const QString& input, const Answer& program,
              const Answer& engine) {
        return sameAnswer(opt, mismatches, "program", what, input, program, engine);
    }

    // Gives the differences since the section began: with before = 2 and mismatches now 5 the note
    // says 3. An empty string means none, and callers test for that to put their ordinary note in
    // its place.
    QString differNote(int before) const {
        return mismatches > before ? QStringLiteral("%1 answers differ from the bare engine's")
                                         .arg(mismatches - before)
                                   : QString();
    }

    // Program and bare steps of one sample, alternately first.
    template <typename P, typename B>
    void pair(int i, std::vector<double>& tp, std::vector<double>& tb, P&& program, B&& engine) {
        // Taking turns keeps one side from always finding the pages the other has just read into
        // the cache: even samples run the program first, odd ones the engine. Each call adds
        // exactly one time to tp and, unless --no-bare is given, one to tb, so equal indexes
        // belong to the same sample and back() is the sample just taken. With --no-bare tb stays
        // empty.
        if (opt.noBare) {
            tp.push_back(bench::timeMs(program));
        } else if (i % 2) {
            tb.push_back(bench::timeMs(engine));
            tp.push_back(bench::timeMs(program));
        } else {
            tp.push_back(bench::timeMs(program));
            tb.push_back(bench::timeMs(engine));
        }
    }

    void sizes() {
        // Megabytes here are millions of bytes, so a file of 12,500,000 bytes shows as 12.5. The
        // index is divided the same way, which the subtraction further down needs.
        const double total = double(QFileInfo(file).size()) / 1e6;
        // dbstat is SQLite's virtual table with a row for each page, so the sum of pgsize counts
        // whole pages, their unused space included. coalesce turns the NULL that sum gives over no
        // rows into 0.
        const double index = double(bare.number(QStringLiteral("SELECT coalesce(sum(pgsize), 0) "
                                                               "FROM dbstat WHERE name = '%1'")
                                                    .arg(QLatin1String(store::kIndexName)))) /
                             1e6;
        report.addValue(QStringLiteral("file"), QStringLiteral("word table file"), total,
                        QStringLiteral("MB"));
        report.addValue(QStringLiteral("file"), QStringLiteral("  of which the index sirala"),
                        index, QStringLiteral("MB"));
        report.addValue(QStringLiteral("file"), QStringLiteral("  without sirala"), total - index,
                        QStringLiteral("MB"));
    }

    void entryOpen() {
        // As at start-up: the search view is open on its empty statement,
        // so the connection is already there.
        store::setSearchStatement(query, {QLatin1String(store::kEmptySearchSql), {}});
        // Opened once and outside the timing, so the samples below measure the table's own opening
        // and not the making of a connection.
        query.open();
        std::vector<double> tp, tb;
        const int before = mismatches;
        for (int i = 0, n = opt.count(5); i < n; ++i) {
            // Every sample has to start from a closed table, or open() would have nothing to do.
            // After the last round the table stays open, and jump(), pages() and posts() use it
            // without opening it themselves.
            table.close();
            Answer p, e;
            pair(
                i, tp, tb,
                [&] {
                    table.open();
                    p = programScreen(table, 0);
                },
                [&] { e = bareFirstScreen(bare); });
            same(QStringLiteral("entry open"), {}, p, e);
        }
        report.addTimed(QStringLiteral("entry view"), QStringLiteral("open + first screenful"), tp,
                        tb, {1000, -1},
                        differNote(before).isEmpty()
                            ? QStringLiteral("bare: count(*) + first 20 by the index")
                            : differNote(before));
    }

    void wordSearch() {
        // The sampled rows supply words that are in the table, and keystrokeTexts() makes from
        // them the texts to search for. The number of searches is therefore the size of texts, not
        // the sample count asked for.
        const QStringList texts = keystrokeTexts(sampleRows(bare, rng, opt.count(60)), rng);
        std::vector<double> tp, tb, ts;
        std::vector<double> sizes;
        const int before = mismatches;
        const QString order = store::orderBySql();
        // Spreads the slow full scans over the texts. With 300 texts and opt.count(30) giving 30,
        // every tenth text is scanned. With fewer texts than that the division gives 0, which qMax
        // raises to 1, so i % scanEvery stays defined and every text is scanned.
        const int scanEvery = qMax(1, int(texts.size()) / opt.count(30));
        for (int i = 0; i < texts.size(); ++i) {
            const QString& t = texts[i];
            QList<QPair<QString, QString>> params;
            const QString sql = bareWordSql(t, params);
            Answer p, e;
            pair(
                i, tp, tb, [&] { p = programSearch(query, t, store::ByWord); },
                [&] { e = bareList(bare, sql, params); });
            same(QStringLiteral("word search"), t, p, e);
            sizes.push_back(double(p.count));
            if (i % scanEvery == 0 && !opt.noBare) {
                // What the index saves: the plain LIKE over every word.
                Answer s;
                ts.push_back(bench::timeMs([&] {
                    s = bareList(bare,
                                 QStringLiteral("SELECT rowid, Kelime FROM lekvor_tablo "
                                                "WHERE lower(Kelime) LIKE :p ORDER BY %1")
                                     .arg(order),
                                 {{QStringLiteral(":p"), t + QLatin1Char('%')}});
                }));
                // The scan is held against the program's answer too, so the range search is
                // checked by a statement that does not depend on how the range was built.
                same(QStringLiteral("word search (full scan)"), t, p, s);
            }
        }
        const bench::Stats rows = bench::stats(sizes);
        QString note = QStringLiteral("rows per keystroke: median %1, p95 %2, max %3")
                           .arg(rows.median)
                           .arg(rows.p95)
                           .arg(rows.max);
        if (!differNote(before).isEmpty())
            note = differNote(before) + QStringLiteral("; ") + note;
        report.addTimed(QStringLiteral("search"),
                        QStringLiteral("by word, 2-6 chars: open+count+20 rows+meanings"), tp, tb,
                        {10, 30}, note);
        bench::Row scan;
        if (ts.empty())
            return;
        scan.section = QStringLiteral("search");
        scan.op = QStringLiteral("  bare LIKE full scan for the same answers");
        // Report rows have their main figure in program, so this reference row puts the bare
        // scan's times there, although the program took no part in them.
        scan.program = bench::stats(ts);
        scan.note = QStringLiteral("reference: what the index range saves");
        report.add(scan);
    }

    void meaningSearch() {
        const QStringList texts = meaningTexts(sampleRows(bare, rng, opt.count(40)), rng);
        std::vector<double> tp, tb, commonP, commonB, rareP, rareB;
        const int before = mismatches;
        // The bare side reads the plain LIKE straight through the table (NOT
        // INDEXED); the statement written without it lets the engine walk the
        // index for the order and visit the table row by row.
        const QString byIndex = QStringLiteral("SELECT rowid, Kelime FROM lekvor_tablo WHERE "
                                               "lower(Anlam1) LIKE :p OR lower(Anlam2) LIKE :p "
                                               "ORDER BY %1")
                                    .arg(store::orderBySql());
        // A text is common when it matches at least a thousandth of the words: from 250 matches on
        // in a table of 250,000. In a table of 400 words the share would be 0.4, and the floor of
        // 1 keeps a text with no match among the rare ones.
        const double commonAt = qMax(1.0, double(words) / 1000);
        // Only some of the texts are also run by the index-order statement. With 40 texts and
        // opt.count(6) giving 6, the step is 6 and the texts 0, 6, 12 and so on to 36 are taken,
        // seven in all.
        const int plainEvery = qMax(1, int(texts.size()) / opt.count(6));
        std::vector<double> tplain;
        for (int i = 0; i < texts.size(); ++i) {
            const QString& t = texts[i];
            const QList<QPair<QString, QString>> params = {
                {QStringLiteral(":p"), QLatin1Char('%') + t + QLatin1Char('%')}};
            Answer p, e;
            pair(
                i, tp, tb, [&] { p = programSearch(query, t, store::ByMeaning); },
                [&] { e = bareMeaningSearch(bare, t); });
            same(QStringLiteral("meaning search"), t, p, e);
            if (i % plainEvery == 0 && !opt.noBare) {
                Answer x;
                tplain.push_back(bench::timeMs([&] { x = bareList(bare, byIndex, params); }));
                same(QStringLiteral("meaning search (index order)"), t, p, x);
            }
            // Prints one line for each text, with its match count and the program's time, to
            // stderr, so the report on stdout is not mixed with it. The variable only has to be
            // set; its value is not looked at.
            if (qEnvironmentVariableIsSet("BENCH_VERBOSE"))
                std::fprintf(stderr, "meaning %-10s %8lld matches %9.1f ms\n", qPrintable(t),
                             qint64(p.count), tp.back());
            // The program's own count decides the group, and both times of the sample go to the
            // same one, so the common and rare rows each compare the two sides over the same
            // texts.
            const bool common = double(p.count) >= commonAt;
            (common ? commonP : rareP).push_back(tp.back());
            if (!opt.noBare)
                (common ? commonB : rareB).push_back(tb.back());
        }
        // A difference takes precedence over everything else. With --no-bare nothing was compared
        // with the plain LIKE, so the note stays empty and does not claim equal answers.
        const QString note = !differNote(before).isEmpty() ? differNote(before)
                             : opt.noBare                  ? QString()
                                          : QStringLiteral("answers equal the plain LIKE's");
        report.addTimed(QStringLiteral("search"),
                        QStringLiteral("by meaning, 3-8 chars: open+count+20 rows+meanings"), tp,
                        tb, {50, 150}, note);
        report.addTimed(QStringLiteral("search"),
                        QStringLiteral("  common texts (>= 0.1% of words match)"), commonP, commonB,
                        {50, 150});
        report.addTimed(QStringLiteral("search"), QStringLiteral("  rare texts"), rareP, rareB,
                        {50, 150});
        bench::Row row;
        row.section = QStringLiteral("search");
        row.op = QStringLiteral("  bare, same LIKE without NOT INDEXED");
        row.program = bench::stats(tplain);
        row.note = QStringLiteral("reference: the engine's own plan walks sirala");
        if (!tplain.empty())
            report.add(row);
    }

    void listAll() {
        std::vector<double> tp, tb;
        const int before = mismatches;
        // Every round asks for the same "*", so the samples show the spread of one operation. The
        // query is left open on the whole list, which main uses for the last posts.
        for (int i = 0, n = opt.count(10); i < n; ++i) {
            Answer p, e;
            pair(
                i, tp, tb, [&] { p = programSearch(query, QStringLiteral("*"), store::ByWord); },
                [&] { e = bareFirstScreen(bare); });
            same(QStringLiteral("list all"), QStringLiteral("*"), p, e);
        }
        report.addTimed(QStringLiteral("search"),
                        QStringLiteral("\"*\": open+count+20 rows+meanings"), tp, tb, {100, -1},
                        differNote(before).isEmpty()
                            ? QStringLiteral("bare: count(*) + first 20 by the index")
                            : differNote(before));
    }

    void jump() {
        std::vector<Sampled> rows = sampleRows(bare, rng, opt.count(200));
        std::vector<double> tp, tb;
        const int before = mismatches;
        for (size_t i = 0; i < rows.size(); ++i) {
            // Shortened texts stand for a word being typed, from its first letter on. Every tenth
            // one gets an ending that makes locate() fail, so misses are timed along with hits.
            QString t = typed(rows[i].kelime, rng).left(1 + int(rng.below(8)));
            if (i % 10 == 9)
                t += QStringLiteral("qx"); // no word holds it
            Answer p, e;
            pair(
                int(i), tp, tb,
                [&] {
                    // On a miss p keeps its empty screen and meanings, and the bare side has to
                    // come back just as empty to count as the same answer. On a hit recNo() is
                    // used as the row the screenful starts from.
                    if (table.locate(QStringLiteral("Kelime"), t))
                        p = programScreen(table, table.recNo());
                },
                [&] { e = bareJump(bare, t); });
            // The grid's list ends at the table's end; the bare one too. The
            // count is the view's own, which the bare side has no need of.
            p.count = -1;
            same(QStringLiteral("jump"), t, p, e);
        }
        report.addTimed(QStringLiteral("entry view"), QStringLiteral("jump (locate) + screenful"),
                        tp, tb, {20, -1},
                        differNote(before).isEmpty()
                            ? QStringLiteral("bare: key seek, 20 rows from it")
                            : differNote(before));
    }

    void pages() {
        std::vector<double> tp, tb;
        const int before = mismatches;
        BarePager pager(bare);
        table.first();
        // The first page is where both start; each sample is one step down.
        pager.next();
        for (int i = 0, n = opt.count(500); i < n; ++i) {
            // Turns back to the top before a step would leave the table. With 50 records the steps
            // reach rows 20 and 40; from 40 another 20 would pass the end, so both sides start
            // over together, outside the timing.
            if (table.recNo() + kScreen >= table.recordCount()) {
                table.first();
                pager.top();
                pager.next();
            }
            Answer p, e;
            pair(
                i, tp, tb,
                [&] {
                    table.moveBy(kScreen);
                    p = programScreen(table, table.recNo());
                    p.screen = p.screen.mid(0, kScreen);
                    p.count = -1;
                },
                [&] { e = pager.next(); });
            // The last page of the table is shorter on both sides.
            p.screen = p.screen.mid(0, e.screen.size());
            same(QStringLiteral("page step"), QString::number(i), p, e);
        }
        report.addTimed(
            QStringLiteral("entry view"),
            QStringLiteral("page step: next 20 rows + meanings, top to bottom"), tp, tb, {16, -1},
            differNote(before).isEmpty() ? QStringLiteral("bare: keyset seek on the index")
                                         : differNote(before));
    }

    // A changed meaning posted, then the old one posted back.
    void posts(const QString& op, int samples, bool withBare) {
        std::vector<double> tp, tb;
        const qint64 maxRowid = bare.number(QStringLiteral("SELECT max(rowid) FROM lekvor_tablo"));
        const QString field = QStringLiteral("Anlam1");
        for (int i = 0; i < samples; ++i) {
            // Moving to the record and reading its old text are left out of the timing, which
            // covers edit, change and post only.
            table.moveTo(int(rng.below(std::uint64_t(table.recordCount()))));
            const QString old = table.fieldText(field);
            // Two posts for each record, so tp gets twice as many times as there are samples. The
            // second puts the old text back, and later sections find the meanings as they were.
            for (const QString& value : {old + QStringLiteral(" Düzeltme."), old}) {
                tp.push_back(bench::timeMs([&] {
                    table.edit();
                    table.setFieldText(field, value);
                    table.post();
                }));
            }
            if (!withBare || opt.noBare)
                continue;
            // The bare side changes a row of its own choosing the same way.
            auto sel = bare.prepare(
                QStringLiteral("SELECT rowid, Anlam1 FROM lekvor_tablo WHERE rowid >= ?1 LIMIT 1"));
            // Rowids can have gaps where words were deleted. Asking for the first row at or after
            // the drawn number still finds one: with rowids 1, 2 and 9 a draw of 5 gives row 9.
            sqlite3_bind_int64(sel.get(), 1, 1 + qint64(rng.below(std::uint64_t(maxRowid))));
            if (!bare.step(sel.get()))
                continue;
            const qint64 rowid = sqlite3_column_int64(sel.get(), 0);
            // Kept apart from the text because a NULL meaning and an empty one may read the same
            // as a string, and the row must get back exactly what it held.
            const bool wasNull = sqlite3_column_type(sel.get(), 1) == SQLITE_NULL;
            const QString bareOld = columnText(sel.get(), 1);
            for (int k = 0; k < 2; ++k) {
                tb.push_back(bench::timeMs([&] {
                    auto up = bare.prepare(
                        QStringLiteral("UPDATE lekvor_tablo SET Anlam1 = ?1 WHERE rowid = ?2"));
                    // The first pass writes the longer text, the second the old one. If the old
                    // value was NULL nothing is bound, and SQLite takes an unbound parameter as
                    // NULL, so the row gets its NULL back.
                    if (k == 0)
                        bare.bind(up.get(), QStringLiteral("?1"),
                                  bareOld + QStringLiteral(" Düzeltme."));
                    else if (!wasNull)
                        bare.bind(up.get(), QStringLiteral("?1"), bareOld);
                    sqlite3_bind_int64(up.get(), 2, rowid);
                    bare.step(up.get());
                }));
            }
        }
        report.addTimed(QStringLiteral("entry view"), op, tp, tb, {20, -1},
                        withBare ? QStringLiteral("edit + change Anlam1 + post; bare: UPDATE")
                                 : QString());
    }

    void appendAndDelete() {
        // A generator of its own makes the appended words independent of how much the earlier
        // sections have drawn from rng.
        bench::WordGenerator gen(opt.seed + 7);
        std::vector<double> appendP, appendB, deleteP, deleteB;
        const int before = mismatches;
        for (int i = 0, n = opt.count(50); i < n; ++i) {
            bench::WordRecord r;
            gen.next(r);
            const QString w = QString::fromStdString(r.kelime);
            const QString a1 = QString::fromStdString(r.anlam1);
            appendP.push_back(bench::timeMs([&] {
                table.append();
                table.setFieldText(QStringLiteral("Kelime"), w);
                table.setFieldText(QStringLiteral("Anlam1"), a1);
                table.post();
            }));
            // remove() deletes the current record, so the delete below is the appended word's only
            // if post() left that word current. A miss raises mismatches like any differing answer
            // and so ends in exit status 1.
            if (table.fieldText(QStringLiteral("Kelime")) != w) {
                ++mismatches;
                std::fprintf(stderr, "DIFFERENT ANSWER append: %s is not current\n", qPrintable(w));
            }
            deleteP.push_back(bench::timeMs([&] { table.remove(); }));
            if (opt.noBare)
                continue;

            qint64 rowid = 0;
            // Preparing and finalising the statement belong to the time, as does the commit: no
            // transaction is begun here, so SQLite commits each statement by itself.
            appendB.push_back(bench::timeMs([&] {
                auto s = bare.prepare(
                    QStringLiteral("INSERT INTO lekvor_tablo (Kelime, Anlam1) VALUES (?1, ?2)"));
                bare.bind(s.get(), QStringLiteral("?1"), w);
                bare.bind(s.get(), QStringLiteral("?2"), a1);
                bare.step(s.get());
                // Must be read on the connection that did the INSERT, before it inserts again. The
                // delete below needs it to take out this very row, which leaves the table with the
                // words it had.
                rowid = sqlite3_last_insert_rowid(bare.handle());
            }));
            deleteB.push_back(bench::timeMs([&] {
                auto s = bare.prepare(QStringLiteral("DELETE FROM lekvor_tablo WHERE rowid = ?1"));
                sqlite3_bind_int64(s.get(), 1, rowid);
                bare.step(s.get());
            }));
        }
        report.addTimed(QStringLiteral("entry view"), QStringLiteral("append + post"), appendP,
                        appendB, {20, -1},
                        differNote(before).isEmpty() ? QStringLiteral("bare: INSERT")
                                                     : differNote(before));
        report.addTimed(QStringLiteral("entry view"), QStringLiteral("delete"), deleteP, deleteB,
                        {20, -1}, QStringLiteral("bare: DELETE"));
    }

    void memory() {
        const double now = residentMb();
        report.addValue(QStringLiteral("memory"), QStringLiteral("resident now (both views open)"),
                        now, QStringLiteral("MB"));
        // The peak covers the process from its start and does not fall when memory is given back,
        // so this section runs last to take in all the others.
        report.addValue(QStringLiteral("memory"), QStringLiteral("peak resident (getrusage)"),
                        bench::peakRssMb(), QStringLiteral("MB"), 200,
                        QStringLiteral("the whole bench process, bare connection included"));
    }
};

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options opt;
    // Exit status 2 is for a wrong command line. Status 1 stands for no table file, a store error
    // or differing answers, and 0 for a run whose answers agreed.
    if (!parseOptions(app.arguments().mid(1), opt)) {
        printUsage("sarvelik-bench-store", "word,meaning,all,entry,size");
        return 2;
    }
    const QString file = tableFile("sarvelik-bench-store", opt);
    if (file.isEmpty())
        return 1;
    try {
        qint64 words = 0;
        {
            // This connection is closed at the end of the block, before Run opens its own. The
            // count has to be known first because Run's constructor hands it to the report.
            Bare b(file);
            words = b.number(QStringLiteral("SELECT count(*) FROM lekvor_tablo"));
        }
        Run run(opt, file, words);
        std::printf("%s: %lld words\n", qPrintable(opt.label), words);
        // Flushed so the heading shows at once even when stdout goes to a file or pipe, where it
        // would otherwise wait in the buffer during the long sections.
        std::fflush(stdout);
        if (opt.wants("size"))
            run.sizes();
        // Runs whatever --only says: the entry sections need the table it leaves open, and
        // memory() reports with both views open.
        run.entryOpen();
        if (opt.wants("word"))
            run.wordSearch();
        if (opt.wants("meaning"))
            run.meaningSearch();
        if (opt.wants("entry")) {
            // The search view keeps a typical result meanwhile, as the window does.
            programSearch(run.query, QStringLiteral("ka"), store::ByWord);
            run.jump();
            run.pages();
            run.posts(QStringLiteral("post of a changed meaning"), opt.count(40), true);
            run.appendAndDelete();
        }
        if (opt.wants("all")) {
            // Has to come directly before the second posts(), which measures a post while the
            // search view holds every word. That needs the entry sections too, hence the inner
            // test.
            run.listAll();
            if (opt.wants("entry"))
                run.posts(QStringLiteral("post, search view holding \"*\""), opt.count(10), false);
        }
        run.memory();
        run.report.print();
        if (!opt.tsv.isEmpty())
            run.report.appendTsv(opt.tsv);
        // Looked at only after the report is printed and the TSV written, so the figures of a run
        // with differences are still there to be read, with the notes that mark them.
        if (run.mismatches) {
            std::fprintf(stderr, "%d answers of the program differ from the bare engine's\n",
                         run.mismatches);
            return 1;
        }
    } catch (const store::Error& e) {
        // An error thrown in any section ends the run here, before the report is printed, so the
        // figures gathered until then are not shown.
        std::fprintf(stderr, "sarvelik-bench-store: %s\n", e.what());
        return 1;
    }
    return 0;
}
