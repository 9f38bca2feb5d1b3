// sarvelik-bench-entry: the word entry window's figures on one word table,
// driving the real window offscreen, each beside the bare engine's figure for
// the same answer.
//
//   sarvelik-bench-entry --data DIR [--label NAME] [--tsv FILE] [--seed N]
//                        [--scale F]
//                        [--only open,jump,fresh,end,counts,post,append,scroll]
//                        [--no-bare]
//
// The window is built and created as the program does it, with the word
// table in "Data" beside the executable (beside.h), and shown; every step
// ends with the window painted at once. Opening is FormCreate (the view
// closed and opened on the whole table). A jump is Edit1's text and
// Button2Click; a fresh jump is one made right after FormCreate, before the
// view's idle reading of its order has begun (the opening not timed), and so
// is Ctrl+End in the step end. A post is what typing into
// the first memo and pressing the navigator's Post does: the data source put in editing, the memo's
// text changed, then the Post button. Append is the view's append, the headword and meaning set,
// then Post. Delete calls the view's remove directly: the confirmation box is not part of the
// figure. Page steps are Page Down key events to the grid.

#include "bare.h"
#include "beside.h"
#include "harness.h"
#include "store/datadir.h"
#include "store/engine.h"
#include "store/schema.h"
#include "store/search.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/dbgrid.h"
#include "ui/kit/dbmemo.h"
#include "ui/kit/dbnavigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <cstdio>

namespace {

using namespace bench;

struct Run {
    Options opt;
    Bare bare;
    Rng rng;
    Report report;
    qint64 words;
    Tgiris_form* form = nullptr;
    QLineEdit* edit = nullptr;
    kit::DBGrid* grid = nullptr;
    kit::DBMemo* memo1 = nullptr;
    kit::DBMemo* memo2 = nullptr;
    kit::DBNavigator* nav = nullptr;
    int mismatches = 0;
    // The search window's query, open all the while in the program, holds
    // the connection (and what it keeps) across the entry view's reopenings.
    std::shared_ptr<store::Database> searchWindows;

    Run(const Options& o, const QString& file, qint64 n)
        : opt(o), bare(file), rng(o.seed), report(o.label, n), words(n) {}
    ~Run() {
        delete form;
        giris_form = nullptr;
        searchWindows.reset();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    template <class T> T* child(const char* name) {
        T* w = form->findChild<T*>(QLatin1String(name));
        if (!w)
            throw std::runtime_error(std::string("no control ") + name);
        return w;
    }

    store::Table* table() const { return form->Table1; }

    bool same(const QString& what, const QString& input, const Answer& program,
              const Answer& engine) {
        return sameAnswer(opt, mismatches, "window", what, input, program, engine);
    }

    QString note(int before, const QString& otherwise) const {
        return mismatches > before ? QStringLiteral("%1 answers differ from the bare engine's")
                                         .arg(mismatches - before)
                                   : otherwise;
    }

    // The grid's rows from a row on, and the memos. The grid is given only
    // the rows in sight of a long list: the rows past them are read as the
    // grid reads its own, from the table.
    Answer shown(int from, bool withCount) const {
        Answer a;
        if (withCount)
            a.count = table()->recordCount();
        for (int r = from; r < qMin(from + kScreen, table()->recordCount()); ++r)
            a.screen << table()->rowText(r, QStringLiteral("Kelime"));
        a.anlam1 = memo1->toPlainText();
        a.anlam2 = memo2->toPlainText();
        return a;
    }

    void build() {
        std::vector<double> t;
        t.push_back(timeMs([&] {
            form = new Tgiris_form;
            giris_form = form;
            form->created(); // FormCreate: the whole table opened from Data
            showNow(form);
        }));
        // What the program begins once its first frame is painted.
        searchWindows = store::Database::open(store::dataDirectory());
        store::readAheadAfterStartUp(store::dataDirectory());
        report.addTimed(QStringLiteral("entry window"),
                        QStringLiteral("build + FormCreate + show + first paint"), t, {},
                        {1000, -1}, QStringLiteral("once; Data beside the program"));
        edit = child<QLineEdit>("Edit1");
        grid = child<kit::DBGrid>("DBGrid1");
        memo1 = child<kit::DBMemo>("DBMemo1");
        memo2 = child<kit::DBMemo>("DBMemo2");
        nav = child<kit::DBNavigator>("DBNavigator1");
    }

    void open() {
        std::vector<double> tp, tb;
        const int before = mismatches;
        for (int i = 0, n = opt.count(5); i < n; ++i) {
            Answer e;
            if (!opt.noBare && i % 2)
                tb.push_back(timeMs([&] { e = bareFirstScreen(bare); }));
            tp.push_back(timeMs([&] {
                form->FormCreate();
                paintNow(form);
            }));
            if (!opt.noBare && !(i % 2))
                tb.push_back(timeMs([&] { e = bareFirstScreen(bare); }));
            same(QStringLiteral("open"), {}, shown(0, true), e);
        }
        report.addTimed(QStringLiteral("entry window"),
                        QStringLiteral("open: FormCreate on the full table, painted"), tp, tb,
                        {1000, -1},
                        note(before, QStringLiteral("bare: count(*) + first 20 by the index")));
    }

    void jump() { jumps(false); }
    void freshJump() { jumps(true); }

    void jumps(bool fresh) {
        const std::vector<Sampled> rows = sampleRows(bare, rng, opt.count(fresh ? 40 : 200));
        std::vector<double> tp, tb;
        const int before = mismatches;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (fresh) {
                form->FormCreate();
                paintNow(form);
            }
            QString t = typed(rows[i].kelime, rng).left(1 + int(rng.below(8)));
            if (i % 10 == 9)
                t += QStringLiteral("qx"); // no word holds it
            edit->setText(t);
            Answer e;
            const int was = table()->recNo();
            if (!opt.noBare && i % 2)
                tb.push_back(timeMs([&] { e = bareJump(bare, t); }));
            tp.push_back(timeMs([&] {
                form->Button2Click();
                paintNow(form);
            }));
            if (!opt.noBare && !(i % 2))
                tb.push_back(timeMs([&] { e = bareJump(bare, t); }));
            if (opt.noBare)
                continue;
            // The grid shows the found word in its middle row: compare the
            // rows from the current one on; when none was found, only that
            // nothing moved.
            Answer p;
            if (e.screen.isEmpty()) {
                e = Answer{};
                if (table()->recNo() != was)
                    p.screen << QStringLiteral("(moved)");
            } else {
                p = shown(table()->recNo(), false);
                p.screen = p.screen.mid(0, e.screen.size());
            }
            same(QStringLiteral("jump"), t, p, e);
        }
        report.addTimed(QStringLiteral("entry window"),
                        fresh ? QStringLiteral("jump right after opening, painted")
                              : QStringLiteral("jump: Edit1 + Button2Click, painted"),
                        tp, tb, {20, -1},
                        note(before, QStringLiteral("bare: key seek, 20 rows from it")));
    }

    // Ctrl+End to the grid right after FormCreate (the opening not timed),
    // before the idle reading has begun; the bare side reads the last word
    // by the index backwards.
    void toEnd() {
        std::vector<double> tp, tb;
        const int before = mismatches;
        for (int i = 0, n = opt.count(10); i < n; ++i) {
            form->FormCreate();
            paintNow(form);
            grid->setFocus();
            QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::ControlModifier);
            tp.push_back(timeMs([&] {
                QApplication::sendEvent(grid, &end);
                paintNow(form);
            }));
            if (opt.noBare)
                continue;
            Answer e, p;
            tb.push_back(timeMs([&] {
                auto st = bare.prepare(
                    QStringLiteral("SELECT Kelime FROM lekvor_tablo ORDER BY %1 DESC, Kelime "
                                   "DESC, rowid DESC LIMIT 1")
                        .arg(store::sortKeySql()));
                if (bare.step(st.get()))
                    e.screen << columnText(st.get(), 0);
            }));
            p.screen << table()->fieldText(QStringLiteral("Kelime"));
            same(QStringLiteral("ctrl+end"), {}, p, e);
        }
        report.addTimed(QStringLiteral("entry window"),
                        QStringLiteral("Ctrl+End right after opening, painted"), tp, tb, {20, -1},
                        note(before, QStringLiteral("bare: the last word by the index")));
    }

    // What numbering a jump's rows by the engine's count costs: the rows
    // before a word counted over sirala from the front and from the back,
    // for words half-way, nine tenths and near the end of the order.
    void counts() {
        const QString key = store::sortKeySql();
        for (const double at : {0.5, 0.9, 0.999}) {
            auto pick = bare.prepare(QStringLiteral("SELECT Kelime FROM lekvor_tablo WHERE %1 IS "
                                                    "NOT NULL ORDER BY %2 LIMIT 1 OFFSET ?1")
                                         .arg(key, store::orderBySql()));
            sqlite3_bind_int64(pick.get(), 1, qint64(double(words) * at));
            if (!bare.step(pick.get()))
                continue;
            const QByteArray word = store::sortKey(columnText(pick.get(), 0));
            pick.reset();
            for (const bool front : {true, false}) {
                qint64 n = 0;
                const double ms = timeMs([&] {
                    auto st = bare.prepare(
                        QStringLiteral("SELECT count(*) FROM lekvor_tablo WHERE %1 %2 ?1")
                            .arg(key, front ? QStringLiteral("<") : QStringLiteral(">=")));
                    sqlite3_bind_text(st.get(), 1, word.constData(), int(word.size()),
                                      SQLITE_STATIC);
                    bare.step(st.get());
                    n = sqlite3_column_int64(st.get(), 0);
                });
                report.addValue(QStringLiteral("entry window"),
                                QStringLiteral("count of the keys %1 a word at %2 of the order")
                                    .arg(front ? QStringLiteral("before") : QStringLiteral("from"))
                                    .arg(at),
                                ms, QStringLiteral("ms"), -1,
                                QStringLiteral("bare engine, %1 rows").arg(n));
            }
        }
    }

    // A changed first meaning posted as the user does it, then the old one.
    void posts() {
        std::vector<double> tp, tb;
        const qint64 maxRowid = bare.number(QStringLiteral("SELECT max(rowid) FROM lekvor_tablo"));
        int wrong = 0;
        for (int i = 0, n = opt.count(40); i < n; ++i) {
            table()->moveTo(int(rng.below(std::uint64_t(table()->recordCount()))));
            paintNow(form);
            const QString old = table()->fieldText(QStringLiteral("Anlam1"));
            for (const QString& value : {old + QStringLiteral(" Düzeltme."), old}) {
                tp.push_back(timeMs([&] {
                    form->DataSource1->edit(); // the memo's first keystroke
                    memo1->setPlainText(value);
                    memo1->document()->setModified(true);
                    nav->click(kit::DBNavigator::nbPost);
                    paintNow(form);
                }));
                if (table()->fieldText(QStringLiteral("Anlam1")) != value ||
                    table()->state() != store::State::Browse)
                    ++wrong;
            }
            if (opt.noBare)
                continue;
            auto sel = bare.prepare(
                QStringLiteral("SELECT rowid, Anlam1 FROM lekvor_tablo WHERE rowid >= ?1 LIMIT 1"));
            sqlite3_bind_int64(sel.get(), 1, 1 + qint64(rng.below(std::uint64_t(maxRowid))));
            if (!bare.step(sel.get()))
                continue;
            const qint64 rowid = sqlite3_column_int64(sel.get(), 0);
            const bool wasNull = sqlite3_column_type(sel.get(), 1) == SQLITE_NULL;
            const QString bareOld = columnText(sel.get(), 1);
            sel.reset();
            for (int k = 0; k < 2; ++k) {
                tb.push_back(timeMs([&] {
                    auto up = bare.prepare(
                        QStringLiteral("UPDATE lekvor_tablo SET Anlam1 = ?1 WHERE rowid = ?2"));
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
        mismatches += wrong;
        report.addTimed(QStringLiteral("entry window"),
                        QStringLiteral("post of a changed meaning (memo + Post), painted"), tp, tb,
                        {20, -1},
                        wrong ? QStringLiteral("%1 posts did not hold the new text").arg(wrong)
                              : QStringLiteral("bare: UPDATE"));
    }

    void appendAndDelete() {
        WordGenerator gen(opt.seed + 7);
        std::vector<double> appendP, appendB, deleteP, deleteB;
        int wrong = 0;
        for (int i = 0, n = opt.count(50); i < n; ++i) {
            WordRecord r;
            gen.next(r);
            const QString w = QString::fromStdString(r.kelime);
            const QString a1 = QString::fromStdString(r.anlam1);
            appendP.push_back(timeMs([&] {
                table()->append();
                table()->setFieldText(QStringLiteral("Kelime"), w);
                memo1->setPlainText(a1);
                memo1->document()->setModified(true);
                nav->click(kit::DBNavigator::nbPost);
                paintNow(form);
            }));
            if (table()->fieldText(QStringLiteral("Kelime")) != w ||
                table()->fieldText(QStringLiteral("Anlam1")) != a1)
                ++wrong;
            // The confirmation is answered by calling the view itself.
            deleteP.push_back(timeMs([&] {
                table()->remove();
                paintNow(form);
            }));
            if (opt.noBare)
                continue;
            qint64 rowid = 0;
            appendB.push_back(timeMs([&] {
                auto s = bare.prepare(
                    QStringLiteral("INSERT INTO lekvor_tablo (Kelime, Anlam1) VALUES (?1, ?2)"));
                bare.bind(s.get(), QStringLiteral("?1"), w);
                bare.bind(s.get(), QStringLiteral("?2"), a1);
                bare.step(s.get());
                rowid = sqlite3_last_insert_rowid(bare.handle());
            }));
            deleteB.push_back(timeMs([&] {
                auto s = bare.prepare(QStringLiteral("DELETE FROM lekvor_tablo WHERE rowid = ?1"));
                sqlite3_bind_int64(s.get(), 1, rowid);
                bare.step(s.get());
            }));
        }
        mismatches += wrong;
        report.addTimed(QStringLiteral("entry window"),
                        QStringLiteral("append + headword + memo + Post, painted"), appendP,
                        appendB, {20, -1},
                        wrong ? QStringLiteral("%1 appended records not current").arg(wrong)
                              : QStringLiteral("bare: INSERT"));
        report.addTimed(QStringLiteral("entry window"),
                        QStringLiteral("delete (view's remove, no confirmation box), painted"),
                        deleteP, deleteB, {20, -1}, QStringLiteral("bare: DELETE"));
    }

    // Page Down from the top, each step painted, to the bottom or the
    // sample count; the bare side pages the same order by keyset.
    void scroll() {
        table()->first();
        grid->setFocus();
        paintNow(form);
        BarePager pager(bare);
        pager.next();
        std::vector<double> tp, tb;
        const int pageRows = grid->visibleRowCount();
        const int steps = qMin(opt.count(1000), int(words / qMax(1, pageRows)));
        for (int i = 0; i < steps; ++i) {
            QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            tp.push_back(timeMs([&] {
                QApplication::sendEvent(grid, &down);
                paintNow(form);
            }));
            if (!opt.noBare)
                tb.push_back(timeMs([&] { pager.next(); }));
        }
        report.addTimed(QStringLiteral("entry window"),
                        QStringLiteral("page down from the top, painted"), tp, tb, {16, -1},
                        QStringLiteral("%1 steps of %2 rows, at row %3; bare: keyset, 20 rows")
                            .arg(steps)
                            .arg(pageRows)
                            .arg(table()->recNo()));
    }
};

} // namespace

int main(int argc, char** argv) {
    return windowMain<Run>(argc, argv,
                           {"sarvelik-bench-entry",
                            "entry window",
                            {{"open", &Run::open},
                             {"jump", &Run::jump},
                             {"fresh", &Run::freshJump},
                             {"counts", &Run::counts},
                             {"end", &Run::toEnd},
                             {"scroll", &Run::scroll},
                             {"post", &Run::posts},
                             {"append", &Run::appendAndDelete}}});
}
