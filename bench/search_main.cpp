// sarvelik-bench-search: the search window's figures on one word table,
// driving the real window offscreen, each beside the bare engine's figure for
// the same answer.
//
//   sarvelik-bench-search --data DIR [--label NAME] [--tsv FILE] [--seed N]
//                         [--scale F] [--only startall,startmeaning,word,meaning,all,scroll]
//                         [--no-bare]
//
// The window is built and created as the program does it, with the word
// table in "Data" beside the executable (beside.h), and shown. One keystroke
// is Edit1's text set as typing sets it, which runs Edit1Change, then the
// window painted at once: the grid's model has served the visible rows, the
// memos hold the current word's meanings and the status line the count. A
// page step is a Page Down key event to the grid, then the paint. After each
// sample the count (from the status line), the grid's first 20 words and the
// memos are compared with the bare engine's answer for the same text.

#include "bare.h"
#include "beside.h"
#include "harness.h"
#include "store/datadir.h"
#include "store/dataset.h"
#include "store/engine.h"
#include "store/search.h"
#include "store/textrules.h"
#include "ui/kit/datasource.h"
#include "ui/kit/dbgrid.h"
#include "ui/kit/dbmemo.h"
#include "ui/kit/statusbar.h"
#include "ui/search/ara_form.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <cstdio>

namespace {

using namespace bench;

struct Run {
    Options opt;
    Bare bare;
    Rng rng;
    Report report;
    qint64 words;
    Tara_form* form = nullptr;
    QLineEdit* edit = nullptr;
    kit::DBGrid* grid = nullptr;
    kit::DBMemo* memo1 = nullptr;
    kit::DBMemo* memo2 = nullptr;
    kit::StatusBar* status = nullptr;
    int mismatches = 0;
    // In the program the entry window's view, opened at start-up, keeps the
    // word table's connection (and what it keeps) for the whole run.
    std::shared_ptr<store::Database> entryView;

    Run(const Options& o, const QString& file, qint64 n)
        : opt(o), bare(file), rng(o.seed), report(o.label, n), words(n) {}
    ~Run() {
        delete form;
        ara_form = nullptr;
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w)
            throw std::runtime_error(std::string("no control ") + name);
        return w;
    }

    void build() {
        entryView = store::Database::open(store::dataDirectory());
        std::vector<double> t;
        t.push_back(timeMs([&] {
            form = new Tara_form;
            ara_form = form;
            form->created(); // FormCreate: the search view opened on Data
            showNow(form);   // FormShow
        }));
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("build + FormCreate + show + first paint"), t, {}, {-1, -1},
                        QStringLiteral("once; Data beside the program"));
        edit = child<QLineEdit>("Edit1");
        grid = child<kit::DBGrid>("DBGrid2");
        memo1 = child<kit::DBMemo>("DBMemo1");
        memo2 = child<kit::DBMemo>("DBMemo2");
        status = child<kit::StatusBar>("StatusBar1");
    }

    // What the window shows: the count of its status line, the first
    // screenful of the grid's rows and the memos.
    Answer shown() const {
        Answer a;
        const QString line = status->panelText(0);
        a.count = line.mid(line.lastIndexOf(QLatin1Char(':')) + 1).trimmed().toLongLong();
        // The grid is given only the rows in sight of a long list; the
        // screenful is read as it reads its rows.
        const store::Dataset* ds = grid->dataSource()->dataSet();
        for (int r = 0; ds && ds->active() && r < qMin(kScreen, ds->recordCount()); ++r)
            a.screen << ds->rowText(r, QStringLiteral("Kelime"));
        if (a.count > 0) {
            a.anlam1 = memo1->toPlainText();
            a.anlam2 = memo2->toPlainText();
        }
        return a;
    }

    bool same(const QString& what, const QString& input, const Answer& program,
              const Answer& engine) {
        return sameAnswer(opt, mismatches, "window", what, input, program, engine);
    }

    QString note(int before, const QString& otherwise) const {
        return mismatches > before ? QStringLiteral("%1 answers differ from the bare engine's")
                                         .arg(mismatches - before)
                                   : otherwise;
    }

    std::vector<double> paints; // of each keystroke, the paint after the search

    // One keystroke: the text set as typing sets it, the window painted.
    void type(const QString& t) {
        edit->setText(t);
        paints.push_back(timeMs([&] { paintNow(form); }));
    }

    // Texts typed in one mode, each timed with its bare answer, alternately
    // first; returns the window's samples split by the count of matches.
    void keystrokes(const QStringList& texts, int mode, std::vector<double>& tp,
                    std::vector<double>& tb, std::vector<qint64>* counts = nullptr) {
        form->setTag(mode);
        for (int i = 0; i < texts.size(); ++i) {
            const QString& t = texts[i];
            const QString lowered = store::asciiLower(t);
            // A new word starts from an empty box, as after select-all.
            if (!t.startsWith(edit->text()) || edit->text().isEmpty())
                edit->clear();
            Answer e;
            const auto engine = [&] {
                e = mode == store::ByWord ? bareWordSearch(bare, lowered)
                                          : bareMeaningSearch(bare, lowered);
            };
            if (!opt.noBare && i % 2)
                tb.push_back(timeMs(engine));
            tp.push_back(timeMs([&] { type(t); }));
            if (!opt.noBare && !(i % 2))
                tb.push_back(timeMs(engine));
            const Answer p = shown();
            if (!opt.noBare)
                same(mode == store::ByWord ? QStringLiteral("word") : QStringLiteral("meaning"), t,
                     p, e);
            if (counts)
                counts->push_back(p.count);
        }
    }

    void wordSearch() {
        QStringList texts = keystrokeTexts(sampleRows(bare, rng, opt.count(60)), rng, true);
        // Capitals the program lowers by its own rule, dotted and dotless.
        texts << QStringLiteral("Is") << QStringLiteral("Işı") << QStringLiteral("İç")
              << QStringLiteral("IŞIK") << QStringLiteral("Çi") << QStringLiteral("ÖĞ");
        std::vector<double> tp, tb;
        const int before = mismatches;
        paints.clear();
        keystrokes(texts, store::ByWord, tp, tb);
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("by word, 2-6 chars: keystroke to painted list+count"), tp,
                        tb, {10, 30},
                        note(before, QStringLiteral("bare: key range + LIKE, count + 20 rows + "
                                                    "meanings")));
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("  of which the paint after Edit1Change"), paints, {},
                        {-1, -1}, QStringLiteral("the rest is Edit1Change: query, count, status"));
    }

    // The first search by meaning, typed half a second after the window
    // opened in that mode, as a person would: the window reads the meanings
    // ahead meanwhile. The samples below then find them read.
    void firstAfterIdle(const QString& text) {
        form->hide();
        form->setTag(store::ByMeaning);
        showNow(form); // FormShow
        QElapsedTimer idle;
        idle.start();
        while (idle.elapsed() < 500)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        edit->clear();
        const std::vector<double> t{timeMs([&] { type(text); })};
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("first meaning search, 0.5 s after opening by meaning"), t,
                        {}, {-1, -1}, QStringLiteral("the meanings read ahead meanwhile"));
    }

    // The first meaning search as a person makes it: the window opened by
    // meaning a second or more after start-up, the text typed half a second
    // after that.
    void firstMeaningAfterStartUp() {
        aSecondAfterStartUp();
        Rng own(opt.seed + 1); // leaves the other steps' texts as they were
        const QStringList texts = meaningTexts(sampleRows(bare, own, 1), own, true);
        if (texts.isEmpty())
            return;
        form->hide();
        form->setTag(store::ByMeaning);
        showNow(form);
        waitIdle(500);
        edit->clear();
        const int before = mismatches;
        const std::vector<double> t{timeMs([&] { type(texts.front()); })};
        std::vector<double> tb;
        if (!opt.noBare) {
            Answer e;
            tb.push_back(
                timeMs([&] { e = bareMeaningSearch(bare, store::asciiLower(texts.front())); }));
            same(QStringLiteral("meaning"), texts.front(), shown(), e);
        }
        report.addTimed(
            QStringLiteral("search window"),
            QStringLiteral("first meaning search, opened 1 s after start-up, typed 0.5 s later"), t,
            tb, {100, -1}, note(before, QStringLiteral("bare: LIKE read through the table")));
        entry.reset(); // its reading in idle time would weigh on the later steps
    }

    void meaningSearch() {
        // Each text after its first two letters, the keystroke before it:
        // two letters are found in a large share of the meanings.
        QStringList texts;
        for (const QString& t : meaningTexts(sampleRows(bare, rng, opt.count(40)), rng, true)) {
            if (t.size() > 2)
                texts << t.left(2);
            texts << t;
        }
        if (!texts.isEmpty())
            firstAfterIdle(texts.front());
        std::vector<double> tp, tb, commonP, commonB, rareP, rareB, largeP, largeB;
        std::vector<qint64> counts;
        const int before = mismatches;
        keystrokes(texts, store::ByMeaning, tp, tb, &counts);
        const double commonAt = qMax(1.0, double(words) / 1000);
        for (size_t i = 0; i < tp.size(); ++i) {
            const bool common = double(counts[i]) >= commonAt;
            (common ? commonP : rareP).push_back(tp[i]);
            if (i < tb.size())
                (common ? commonB : rareB).push_back(tb[i]);
            if (double(counts[i]) >= double(words) / 10) {
                largeP.push_back(tp[i]);
                if (i < tb.size())
                    largeB.push_back(tb[i]);
            }
        }
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("by meaning, 2-8 chars: keystroke to painted list+count"),
                        tp, tb, {50, 150},
                        note(before, QStringLiteral("bare: LIKE read through the table")));
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("  common texts (>= 0.1% of words match)"), commonP, commonB,
                        {50, 150});
        report.addTimed(QStringLiteral("search window"), QStringLiteral("  rare texts"), rareP,
                        rareB, {50, 150});
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("  large answers (>= 10% of words match)"), largeP, largeB,
                        {150, 150});
    }

    void listAll() {
        for (const int mode : {int(store::ByWord), int(store::ByMeaning)}) {
            form->setTag(mode);
            std::vector<double> tp, tb;
            const int before = mismatches;
            for (int i = 0, n = opt.count(10); i < n; ++i) {
                edit->clear();
                Answer e;
                if (!opt.noBare && i % 2)
                    tb.push_back(timeMs([&] { e = bareFirstScreen(bare); }));
                tp.push_back(timeMs([&] { type(QStringLiteral("*")); }));
                if (!opt.noBare && !(i % 2))
                    tb.push_back(timeMs([&] { e = bareFirstScreen(bare); }));
                if (!opt.noBare)
                    same(QStringLiteral("list all"), QStringLiteral("*"), shown(), e);
            }
            report.addTimed(QStringLiteral("search window"),
                            mode == store::ByWord ? QStringLiteral("\"*\" by word: to painted list")
                                                  : QStringLiteral("\"*\" by meaning"),
                            tp, tb, {100, -1},
                            note(before, QStringLiteral("bare: count(*) + first 20 by the index")));
        }
    }

    // Start-up as the program makes it, once: the entry view opened, and
    // what the program begins once its first frame is painted.
    std::unique_ptr<store::Table> entry;
    QElapsedTimer sinceStartUp;
    void startUp() {
        if (sinceStartUp.isValid())
            return;
        entry = std::make_unique<store::Table>(QStringLiteral("Table1"));
        entry->setDatabaseName(store::dataDirectory());
        entry->open();
        store::readAheadAfterStartUp(store::dataDirectory());
        sinceStartUp.start();
    }
    void aSecondAfterStartUp() {
        startUp();
        waitIdle(1000 - int(sinceStartUp.elapsed()));
    }
    // The event loop left to wait as the program's does, not spun: the
    // workers get the cores the program leaves them.
    static void waitIdle(int ms) {
        if (ms <= 0)
            return;
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

    // The first "*" as a person types it, a second after start-up. First of
    // the steps, so that nothing before it has counted the table.
    void firstAllAfterStartUp() {
        aSecondAfterStartUp();
        form->setTag(store::ByWord);
        edit->clear();
        const int before = mismatches;
        const std::vector<double> t{timeMs([&] { type(QStringLiteral("*")); })};
        std::vector<double> tb;
        Answer e;
        if (!opt.noBare) {
            tb.push_back(timeMs([&] { e = bareFirstScreen(bare); }));
            same(QStringLiteral("list all"), QStringLiteral("*"), shown(), e);
        }
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("first \"*\", a second after start-up"), t, tb, {100, -1},
                        note(before, QStringLiteral("bare: count(*) + first 20 by the index")));
        entry.reset(); // its reading in idle time would weigh on the later steps
    }

    // Page Down through the whole list "*" gives, each step painted; the
    // bare side pages the same order by keyset. The grid's page is the rows
    // it shows, the bare page 20 rows.
    void scroll() {
        form->setTag(store::ByWord);
        edit->clear();
        type(QStringLiteral("*"));
        grid->setFocus();
        BarePager pager(bare);
        pager.next();
        std::vector<double> tp, tb;
        const int pageRows = grid->visibleRowCount();
        const int steps = qMin(opt.count(1000), int(words / qMax(1, pageRows)));
        QString lastWord;
        for (int i = 0; i < steps; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            tp.push_back(timeMs([&] {
                QApplication::sendEvent(grid, &down);
                paintNow(form);
            }));
            if (!opt.noBare)
                tb.push_back(timeMs([&] { pager.next(); }));
        }
        const int row = grid->dataSource()->dataSet()->recNo();
        report.addTimed(QStringLiteral("search window"),
                        QStringLiteral("page down through \"*\", painted"), tp, tb, {16, -1},
                        QStringLiteral("%1 steps of %2 rows, at row %3; bare: keyset, 20 rows")
                            .arg(steps)
                            .arg(pageRows)
                            .arg(row));
    }
};

} // namespace

int main(int argc, char** argv) {
    return windowMain<Run>(argc, argv,
                           {"sarvelik-bench-search",
                            "search window",
                            {{"startall", &Run::firstAllAfterStartUp},
                             {"startmeaning", &Run::firstMeaningAfterStartUp},
                             {"word", &Run::wordSearch},
                             {"meaning", &Run::meaningSearch},
                             {"all", &Run::listAll},
                             {"scroll", &Run::scroll}}});
}
