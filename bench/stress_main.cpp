// sarvelik-bench-stress: several processes edit the same few words of one
// word table at once, through store::Table as the entry window does, and
// the result is checked for lost updates and left locks afterwards.
//
//   sarvelik-bench-stress [--workers N] [--seconds S] [--words K] [--think-ms M]
//                         [--kills N] [--seed N] [--dir DIR] [--keep]
//                         [--blind-writes]
//
// The program makes the table (in DIR, or a temporary directory), starts N
// copies of itself as workers and waits for them. Each worker, until the
// common deadline, mostly edits Anlam1 of one of the K hot words to a tag
// of its own (worker:sequence), and otherwise appends or deletes a cold
// word. The edit locks the word (store/recordlock.h), so another worker on
// the same word is refused at the start of its edit, not at its post. It
// logs every attempt: the tag it read, the tag it wrote and whether the
// store took the edit and the post or refused them (locked, conflict,
// busy, other). With --kills N, N workers are killed with SIGKILL at even
// times during the run, each replaced by a new one: a worker killed while
// it holds a lock must not keep the word from the others.
//
// Lost updates are found, not assumed: every tag is unique, so the tags in
// the file must chain back, each written by a post that read the one before,
// to the first tag. An accepted post that is not on that chain was
// overwritten by a post that never saw it. A refused post whose tag is on
// the chain was written all the same. A post cut short by a kill may be on
// the chain or not. Appends and deletes are checked against the words left
// in the file, the file against PRAGMA integrity_check, and, once every
// worker has ended, the lock file for locks left behind. Exit status 1 when
// anything of that is wrong.
//
// --blind-writes checks the check: the workers then read without a lock and
// write their tags with a plain UPDATE that does not look at what they read,
// which loses updates, and the run must say so.

#include "store/dataset.h"
#include "store/error.h"
#include "store/recordlock.h"
#include "store/schema.h"
#include "support/rawdb.h"
#include "support/wordtable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <signal.h>

namespace {

const QString kWord = QStringLiteral("Kelime");
const QString kMeaning = QStringLiteral("Anlam1");
// Hot words collide on purpose; none is the beginning of another or of a
// cold word, so locate() lands on exactly the one asked for.
const QString kHotPrefix = QStringLiteral("ateş");
const QString kColdPrefix = QStringLiteral("soğuk-");
const QString kFirstTag = QStringLiteral("0:0");

QString hotWord(int i) {
    return kHotPrefix + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

struct Options {
    int workers = 4;
    int seconds = 20;
    int words = 10;
    int thinkMs = 2;
    int kills = 0;
    unsigned seed = 1;
    QString dir;
    bool keep = false;
    bool blind = false;
    // Worker only.
    int worker = -1;
    qint64 until = 0;
};

bool parse(const QStringList& args, Options& o) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--keep") || a == QLatin1String("--blind-writes")) {
            (a == QLatin1String("--keep") ? o.keep : o.blind) = true;
            continue;
        }
        if (i + 1 >= args.size())
            return false;
        const QString v = args[++i];
        bool ok = true;
        if (a == QLatin1String("--workers"))
            o.workers = v.toInt(&ok);
        else if (a == QLatin1String("--seconds"))
            o.seconds = v.toInt(&ok);
        else if (a == QLatin1String("--words"))
            o.words = v.toInt(&ok);
        else if (a == QLatin1String("--think-ms"))
            o.thinkMs = v.toInt(&ok);
        else if (a == QLatin1String("--kills"))
            o.kills = v.toInt(&ok);
        else if (a == QLatin1String("--seed"))
            o.seed = v.toUInt(&ok);
        else if (a == QLatin1String("--dir"))
            o.dir = v;
        else if (a == QLatin1String("--worker"))
            o.worker = v.toInt(&ok);
        else if (a == QLatin1String("--until"))
            o.until = v.toLongLong(&ok);
        else
            return false;
        if (!ok)
            return false;
    }
    return o.workers >= 1 && o.workers <= 64 && o.seconds >= 1 && o.words >= 1 && o.words <= 99 &&
           o.thinkMs >= 0 && o.kills >= 0 && o.kills <= 1000;
}

QString logPath(const QString& dir, int worker) {
    return QDir(dir).filePath(QStringLiteral("worker%1.log").arg(worker));
}

// --- worker

// One line an attempt: op, word, tag read, tag written, outcome, message.
// Ops: E an edit refused, P a post about to be tried, U its outcome, a an
// append about to be posted, A its outcome, d a delete about to be tried, D
// its outcome, L a jump that missed, R a refresh refused, X a cancel
// refused. A worker killed between a P, a or d line and its outcome leaves
// the outcome unknown.
class Log {
public:
    explicit Log(const QString& path) : file_(path) {
        if (!file_.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw store::Error(path + QStringLiteral(": ") + file_.errorString());
    }
    void line(QChar op, const QString& word, const QString& read, const QString& written,
              const char* outcome, const QString& message = {}) {
        QString m = message;
        m.replace(QLatin1Char('\n'), QLatin1String(" | ")).replace(QLatin1Char('\t'), ' ');
        const QString text =
            QStringList{QString(op), word, read, written, QLatin1String(outcome), m}.join(
                QLatin1Char('\t')) +
            QLatin1Char('\n');
        // Written through at once: a worker that dies keeps what it logged.
        file_.write(text.toUtf8());
        file_.flush();
    }

private:
    QFile file_;
};

const char* kindOf(const store::Error& e) {
    if (dynamic_cast<const store::LockError*>(&e))
        return "locked";
    if (dynamic_cast<const store::ConflictError*>(&e))
        return "conflict";
    if (dynamic_cast<const store::BusyError*>(&e))
        return "busy";
    return "other";
}

// What a store without the check on post would do: write whatever was read.
void blindWrite(const QString& dir, const QString& word, const QString& tag) {
    static const support::RawDb db(QDir(dir).filePath(QLatin1String(store::kTableFile)));
    const support::RawStatement st =
        db.prepare(QStringLiteral("UPDATE lekvor_tablo SET Anlam1 = ?1 WHERE Kelime = ?2"));
    support::bindValue(st.get(), 1, tag);
    support::bindValue(st.get(), 2, word);
    if (sqlite3_step(st.get()) != SQLITE_DONE)
        throw store::BusyError(db.lastError());
}

int runWorker(const Options& o) {
    Log log(logPath(o.dir, o.worker));
    std::mt19937 rng(o.seed * 7919u + unsigned(o.worker));
    store::Table t(QStringLiteral("Table1"));
    t.setDatabaseName(o.dir);
    while (!t.active()) {
        try {
            t.open();
        } catch (const store::BusyError&) {
            if (QDateTime::currentMSecsSinceEpoch() > o.until)
                return 0;
        }
    }
    const auto cancel = [&] {
        try {
            t.cancel();
        } catch (const store::Error& e) {
            log.line('X', {}, {}, {}, "other", QStringLiteral("cancel: ") + e.message());
        }
    };
    int seq = 0;
    while (QDateTime::currentMSecsSinceEpoch() < o.until) {
        const int pick = int(rng() % 100);
        // Everyone else's appends and deletes since the last look.
        try {
            t.refresh();
        } catch (const store::Error& e) {
            log.line('R', {}, {}, {}, kindOf(e), e.message());
            continue;
        }
        // Time for another worker to try the same word.
        const auto think = [&] {
            if (o.thinkMs > 0)
                QThread::usleep(rng() % unsigned(o.thinkMs * 1000));
        };
        if (pick < 70) {
            const QString word = hotWord(int(rng() % unsigned(o.words)));
            const QString tag = QStringLiteral("%1:%2").arg(o.worker + 1).arg(++seq);
            QString read;
            try {
                if (!t.locate(kWord, word) || t.fieldText(kWord) != word) {
                    log.line('L', word, {}, {}, "other", QStringLiteral("locate missed it"));
                    continue;
                }
                if (o.blind) {
                    // What a store without locks and without the check on
                    // post would do: write whatever was read.
                    read = t.fieldText(kMeaning);
                    think();
                    log.line('P', word, read, tag, "posting");
                    blindWrite(o.dir, word, tag);
                    log.line('U', word, read, tag, "ok");
                    continue;
                }
            } catch (const store::Error& e) {
                log.line(o.blind ? 'U' : 'R', word, read, tag, kindOf(e), e.message());
                continue;
            }
            try {
                t.edit();
            } catch (const store::Error& e) {
                log.line('E', word, {}, tag, kindOf(e), e.message());
                cancel();
                continue;
            }
            try {
                read = t.fieldText(kMeaning);
                t.setFieldText(kMeaning, tag);
                think();
                log.line('P', word, read, tag, "posting");
                t.post();
                log.line('U', word, read, tag, "ok");
            } catch (const store::Error& e) {
                log.line('U', word, read, tag, kindOf(e), e.message());
                cancel();
            }
        } else if (pick < 85) {
            const QString word = kColdPrefix + QStringLiteral("%1-%2").arg(o.worker + 1).arg(++seq);
            try {
                t.append();
                t.setFieldText(kWord, word);
                t.setFieldText(kMeaning, QStringLiteral("soğuk"));
                log.line('a', word, {}, {}, "posting");
                t.post();
                log.line('A', word, {}, {}, "ok");
            } catch (const store::Error& e) {
                log.line('A', word, {}, {}, kindOf(e), e.message());
                cancel();
            }
        } else {
            const int count = t.recordCount();
            if (count <= 0)
                continue;
            QString word;
            try {
                t.moveTo(int(rng() % unsigned(count)));
                word = t.fieldText(kWord);
                if (!word.startsWith(kColdPrefix))
                    continue; // a hot word: they stay
                log.line('d', word, {}, {}, "deleting");
                t.remove();
                log.line('D', word, {}, {}, "ok");
            } catch (const store::Error& e) {
                log.line('D', word, {}, {}, kindOf(e), e.message());
                cancel();
            }
        }
    }
    return 0;
}

// --- the run and its check

void createTable(const QString& dir, int words) {
    const QString file = QDir(dir).filePath(QLatin1String(store::kTableFile));
    QFile::remove(file);
    QList<support::Word> rows;
    for (int i = 0; i < words; ++i)
        rows.append({hotWord(i), kFirstTag, QStringLiteral("sıcak")});
    for (int i = 0; i < 20; ++i)
        rows.append({kColdPrefix + QStringLiteral("0-%1").arg(i), QStringLiteral("soğuk"), {}});
    support::makeWordTable(file, rows);
}

struct Attempt {
    QString word, read, outcome, message;
};

struct Counts {
    int accepted = 0, locked = 0, conflict = 0, busy = 0, other = 0;
    void add(const QString& outcome) {
        if (outcome == QLatin1String("ok"))
            ++accepted;
        else if (outcome == QLatin1String("locked"))
            ++locked;
        else if (outcome == QLatin1String("conflict"))
            ++conflict;
        else if (outcome == QLatin1String("busy"))
            ++busy;
        else
            ++other;
    }
    int refused() const { return locked + conflict + busy + other; }
    QString text() const {
        return QStringLiteral("accepted %1  refused %2 (locked %3, conflict %4, busy %5, other %6)")
            .arg(accepted)
            .arg(refused())
            .arg(locked)
            .arg(conflict)
            .arg(busy)
            .arg(other);
    }
};

int runAll(const Options& o, const QString& self) {
    QTemporaryDir temp;
    QString dir = o.dir;
    if (dir.isEmpty()) {
        if (!temp.isValid()) {
            std::fprintf(stderr, "cannot make a temporary directory\n");
            return 2;
        }
        temp.setAutoRemove(!o.keep);
        dir = temp.path();
    }
    QDir().mkpath(dir);
    createTable(dir, o.words);

    const qint64 start = QDateTime::currentMSecsSinceEpoch();
    const qint64 until = start + qint64(o.seconds) * 1000;
    std::vector<std::unique_ptr<QProcess>> workers; // by worker number
    const auto startWorker = [&] {
        auto p = std::make_unique<QProcess>();
        p->setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList args{QStringLiteral("--worker"),   QString::number(workers.size()),
                         QStringLiteral("--dir"),      dir,
                         QStringLiteral("--until"),    QString::number(until),
                         QStringLiteral("--think-ms"), QString::number(o.thinkMs),
                         QStringLiteral("--words"),    QString::number(o.words),
                         QStringLiteral("--seed"),     QString::number(o.seed)};
        if (o.blind)
            args << QStringLiteral("--blind-writes");
        p->start(self, args);
        workers.push_back(std::move(p));
    };
    std::vector<int> running;
    for (int i = 0; i < o.workers; ++i) {
        running.push_back(int(workers.size()));
        startWorker();
    }
    // The kills at even times, each of a running worker, which a new one
    // replaces; a worker between edit and post holds a lock most of its time.
    std::mt19937 killer(o.seed);
    QSet<int> killed;
    for (int k = 0; k < o.kills; ++k) {
        const qint64 at = start + qint64(o.seconds) * 1000 * (k + 1) / (o.kills + 1);
        QThread::msleep(quint64(qMax<qint64>(at - QDateTime::currentMSecsSinceEpoch(), 0)));
        const size_t slot = killer() % running.size();
        QProcess& victim = *workers[size_t(running[slot])];
        ::kill(pid_t(victim.processId()), SIGKILL);
        victim.waitForFinished(5000);
        killed.insert(running[slot]);
        running[slot] = int(workers.size());
        startWorker();
    }
    int failedWorkers = 0;
    for (size_t i = 0; i < workers.size(); ++i) {
        QProcess& p = *workers[i];
        const qint64 left = until - QDateTime::currentMSecsSinceEpoch();
        if (!p.waitForFinished(int(qMax<qint64>(left, 0) + 60000))) {
            p.kill();
            p.waitForFinished(5000);
        }
        if (!killed.contains(int(i)) &&
            (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0))
            ++failedWorkers;
    }
    // Every worker has ended, the killed ones too: none may hold a lock.
    const QString file = QDir(dir).filePath(QLatin1String(store::kTableFile));
    QList<qint64> lockedRows;
    store::recordsLocked(file, &lockedRows);

    // What each worker did.
    Counts edits, updates, appends, deletes, reads;
    int locateMissed = 0;
    QHash<QString, Attempt> byTag; // every post tried, by the tag it wrote
    QHash<QString, int> acceptedPerWord;
    QSet<QString> appended, refusedAppends, deleted, cutAppends, cutDeletes;
    QMap<QString, int> otherMessages;
    for (size_t i = 0; i < workers.size(); ++i) {
        QFile f(logPath(dir, int(i)));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QTextStream in(&f);
        QString line;
        while (in.readLineInto(&line)) {
            const QStringList c = line.split(QLatin1Char('\t'));
            if (c.size() < 6)
                continue;
            const QChar op = c[0].at(0);
            const QString &word = c[1], &outcome = c[4];
            if (outcome == QLatin1String("other") && op != QLatin1Char('L'))
                ++otherMessages[c[0] + QStringLiteral(": ") + c[5]];
            if (op == QLatin1Char('P')) {
                // Its outcome follows, unless a kill came first.
                byTag.insert(c[3], {word, c[2], QStringLiteral("cut"), {}});
            } else if (op == QLatin1Char('U')) {
                updates.add(outcome);
                byTag.insert(c[3], {word, c[2], outcome, c[5]});
                if (outcome == QLatin1String("ok"))
                    ++acceptedPerWord[word];
            } else if (op == QLatin1Char('E')) {
                edits.add(outcome);
            } else if (op == QLatin1Char('a')) {
                cutAppends.insert(word);
            } else if (op == QLatin1Char('A')) {
                cutAppends.remove(word);
                appends.add(outcome);
                (outcome == QLatin1String("ok") ? appended : refusedAppends).insert(word);
            } else if (op == QLatin1Char('L')) {
                ++locateMissed;
            } else if (op == QLatin1Char('d')) {
                cutDeletes.insert(word);
            } else if (op == QLatin1Char('D')) {
                cutDeletes.remove(word);
                deletes.add(outcome);
                if (outcome == QLatin1String("ok"))
                    deleted.insert(word);
            } else {
                reads.add(outcome);
            }
        }
    }
    int cutPosts = 0;
    for (const Attempt& a : std::as_const(byTag))
        cutPosts += a.outcome == QLatin1String("cut");
    edits.accepted = updates.accepted + updates.refused() + cutPosts;

    // What the file holds now.
    const support::RawDb db(file, SQLITE_OPEN_READONLY);
    QHash<QString, QString> finalTags;
    QSet<QString> cold;
    for (const QString& row : db.rows(QStringLiteral("SELECT Kelime, Anlam1 FROM lekvor_tablo"))) {
        const QString w = row.section(QLatin1Char('|'), 0, 0);
        if (w.startsWith(kColdPrefix))
            cold.insert(w);
        else
            finalTags.insert(w, row.section(QLatin1Char('|'), 1));
    }
    QStringList integrity =
        db.error().isEmpty() ? db.rows(QStringLiteral("PRAGMA integrity_check")) : QStringList();
    if (integrity.isEmpty())
        integrity << QStringLiteral("could not be run");

    // Each hot word's chain, walked back from the tag in the file.
    int lostUpdates = 0, writtenThoughRefused = 0, unknownTags = 0, hotGone = 0;
    QStringList faults;
    for (int i = 0; i < o.words; ++i) {
        const QString word = hotWord(i);
        if (!finalTags.contains(word)) {
            faults << QStringLiteral("%1 is gone from the file").arg(word);
            ++hotGone;
            continue;
        }
        int onChain = 0;
        QString tag = finalTags.value(word);
        for (int steps = 0; tag != kFirstTag; ++steps) {
            const auto it = byTag.constFind(tag);
            if (it == byTag.cend() || it->word != word || steps > byTag.size()) {
                faults << QStringLiteral("%1: tag %2 was written by no logged post").arg(word, tag);
                ++unknownTags;
                break;
            }
            if (it->outcome == QLatin1String("ok")) {
                ++onChain;
            } else if (it->outcome != QLatin1String("cut")) {
                faults << QStringLiteral("%1: post of %2 was refused (%3) but written")
                              .arg(word, tag, it->message);
                ++writtenThoughRefused;
            }
            tag = it->read;
        }
        lostUpdates += acceptedPerWord.value(word) - onChain;
    }

    int lostAppends = 0, undeleted = 0;
    for (const QString& w : std::as_const(appended)) {
        if (!cold.contains(w) && !deleted.contains(w) && !cutDeletes.contains(w)) {
            faults << QStringLiteral("appended %1 is missing").arg(w);
            ++lostAppends;
        }
    }
    for (const QString& w : std::as_const(cold)) {
        if (deleted.contains(w)) {
            faults << QStringLiteral("deleted %1 is still there").arg(w);
            ++undeleted;
        } else if (refusedAppends.contains(w)) {
            faults << QStringLiteral("append of %1 was refused but written").arg(w);
            ++writtenThoughRefused;
        } else if (!appended.contains(w) && !cutAppends.contains(w) &&
                   !w.startsWith(kColdPrefix + QStringLiteral("0-"))) {
            faults << QStringLiteral("%1 was appended by no logged post").arg(w);
            ++unknownTags;
        }
    }

    QStringList locksLeft;
    for (qint64 rowid : std::as_const(lockedRows))
        locksLeft << QString::number(rowid);
    const bool intact = integrity == QStringList{QStringLiteral("ok")};
    QTextStream out(stdout);
    out << "sarvelik-bench-stress: " << o.workers << " workers, " << o.seconds << " s, " << o.words
        << " hot words, think time up to " << o.thinkMs << " ms, " << o.kills
        << " killed with SIGKILL" << (o.blind ? ", writing blind (the check must fail)" : "")
        << "\n"
        << "file:             " << file << (o.keep || !o.dir.isEmpty() ? "" : " (removed)") << "\n"
        << "edits:            " << edits.text() << "\n"
        << "posts:            " << updates.text() << "\n"
        << "posts cut short:  " << cutPosts << " (by a kill, written or not)\n"
        << "updates lost:     " << lostUpdates << "\n"
        << "appends:          " << appends.text() << "\n"
        << "appends lost:     " << lostAppends << "\n"
        << "deletes:          " << deletes.text() << "\n"
        << "deletes undone:   " << undeleted << "\n"
        << "words lost:       " << hotGone + lostAppends << "\n"
        << "hot word missed:  " << locateMissed << " (locate found nothing)\n"
        << "reads refused:    " << reads.refused() << " (busy " << reads.busy << ", other "
        << reads.other << ")\n"
        << "refused, written: " << writtenThoughRefused << "\n"
        << "unexplained:      " << unknownTags << "\n"
        << "workers failed:   " << failedWorkers << "\n"
        << "locks left:       " << lockedRows.size()
        << (locksLeft.isEmpty() ? QString()
                                : QStringLiteral(" (rowids ") + locksLeft.join(' ') + ')')
        << "\n"
        << "integrity_check:  " << integrity.join(QStringLiteral("; ")) << "\n";
    for (auto it = otherMessages.cbegin(); it != otherMessages.cend(); ++it)
        out << "  other refusal x" << it.value() << ": " << it.key() << "\n";
    for (const QString& f : std::as_const(faults).mid(0, 20))
        out << "  fault: " << f << "\n";
    out.flush();

    const bool ok = lostUpdates == 0 && lostAppends == 0 && hotGone == 0 && undeleted == 0 &&
                    writtenThoughRefused == 0 && unknownTags == 0 && failedWorkers == 0 &&
                    lockedRows.isEmpty() && intact;
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Options o;
    if (!parse(app.arguments().mid(1), o)) {
        std::fprintf(stderr, "usage: sarvelik-bench-stress [--workers N] [--seconds S] "
                             "[--words K] [--think-ms M] [--kills N] [--seed N] [--dir DIR] "
                             "[--keep] [--blind-writes]\n");
        return 2;
    }
    try {
        if (o.worker >= 0)
            return runWorker(o);
        return runAll(o, QCoreApplication::applicationFilePath());
    } catch (const store::Error& e) {
        std::fprintf(stderr, "sarvelik-bench-stress: %s\n", e.what());
        return 2;
    }
}
