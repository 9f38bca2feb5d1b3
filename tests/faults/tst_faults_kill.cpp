// Killed in the middle of a write: the entry view's posts, appends and
// deletes, and the data command's import, stopped by SIGKILL at seeded
// random moments. After each kill the file must pass the engine's integrity
// check, hold every write that was reported done, hold the write under way
// either whole or not at all, and open in the store again.
#include "faults_fixture.h"
#include "faultvfs.h"
#include "store/dataset.h"
#include "store/error.h"
#include "store/search.h"
#include "tools/wordtable.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <optional>
#include <sys/wait.h>
#include <unistd.h>

using faults::Db;

namespace {

quint32 seed() {
    bool ok = false;
    const quint32 s = qEnvironmentVariable("FAULTS_SEED").toUInt(&ok);
    return ok ? s : 20240611u;
}

// The engine's checks of the file and of the meaning index; "" when sound.
QString damageOf(const QString& file) {
    Db db(file);
    const QStringList check = db.rows(QStringLiteral("PRAGMA integrity_check"));
    if (check != QStringList{QStringLiteral("ok")})
        return check.join(QLatin1Char('\n'));
    if (store::hasMeaningIndex(db.handle())) {
        const QString fts = db.exec(
            QStringLiteral("INSERT INTO lekvor_anlam (lekvor_anlam) VALUES ('integrity-check')"));
        if (!fts.isEmpty())
            return QStringLiteral("meaning index: ") + fts;
    }
    return {};
}

// The words a meaning search lists, through the store as the search window
// runs it.
// Through the meaning index and through the meanings held in memory: both
// must find what the file holds.
QStringList meaningSearch(const QString& dir, const QString& text) {
    QStringList answers[2];
    int i = 0;
    for (const auto find : {store::SearchWay::Index, store::SearchWay::Memory}) {
        store::Query q(QStringLiteral("Query1"));
        q.setDatabaseName(dir);
        store::setSearchStatement(q, store::searchStatement(text, store::ByMeaning),
                                  {find, store::SearchWay::ChooseOrder});
        q.open();
        for (int r = 0; r < q.recordCount(); ++r)
            answers[i] << q.rowText(r, QStringLiteral("Kelime"));
        ++i;
    }
    if (answers[0] != answers[1])
        return QStringList{QStringLiteral("index and memory differ:")} + answers[0] + answers[1];
    return answers[0];
}

struct Write {
    QChar op; // P changed meanings, A appended, D deleted
    QString word, tag;
};

} // namespace

class KillTest : public QObject {
    Q_OBJECT

private slots:
    void writerKilled();
    void importKilled_data();
    void importKilled();
    void importKilledAtEveryWrite_data();
    void importKilledAtEveryWrite();
};

// The model of the table is word -> tag, kept from what the writer reported
// done; the one write it began and did not report may have landed or not,
// but only whole.
void KillTest::writerKilled() {
    constexpr int kKills = 40;
    QTemporaryDir tmp;
    const QString dir = tmp.path(), file = faults::tableFile(dir);
    QMap<QString, QString> model;
    for (const QString& w : faults::numberedWords(200))
        model.insert(w, QStringLiteral("t0"));
    faults::makeTable(dir, model.keys());

    QRandomGenerator random(seed());
    int idle = 0, landed = 0, notLanded = 0, atStart = 0, writes = 0;
    QString written; // the word whose meanings were written last
    for (int kill = 0; kill < kKills; ++kill) {
        QProcess writer;
        writer.start(QStringLiteral(FAULTS_WRITER),
                     {QStringLiteral("loop"), dir, QString::number(kill),
                      QString::number(random.generate())});
        QVERIFY2(writer.waitForStarted(), qPrintable(writer.errorString()));
        // Most kills land among the writes; some while the writer opens the
        // table, which may be rolling back what the last kill left.
        const bool early = random.bounded(5) == 0;
        if (!early)
            QVERIFY(writer.waitForReadyRead(20000));
        QThread::msleep(random.bounded(early ? 40 : 150));
        writer.kill();
        QVERIFY(writer.waitForFinished(20000));
        const QString out = QString::fromUtf8(writer.readAllStandardOutput());
        QVERIFY2(writer.exitStatus() == QProcess::CrashExit, qPrintable(out));

        std::optional<Write> pending;
        for (const QString& line : out.split(QLatin1Char('\n'))) {
            const QStringList f = line.split(QLatin1Char(' '));
            if (f.value(0) == QLatin1String("B") && f.size() == 4) {
                pending = Write{f[1].at(0), f[2], f[3]};
            } else if (f.value(0) == QLatin1String("D") && pending) {
                if (pending->op == QLatin1Char('D')) {
                    model.remove(pending->word);
                } else {
                    model.insert(pending->word, pending->tag);
                    written = pending->word;
                }
                pending.reset();
                ++writes;
            }
        }
        if (!out.endsWith(QLatin1Char('\n')) && !out.isEmpty())
            pending.reset(); // the line announcing it was cut: it had not begun

        const QString damage = damageOf(file);
        QVERIFY2(damage.isEmpty(), qPrintable(damage));

        Db db(file);
        QMap<QString, QString> stored;
        for (const QString& row : db.rows(QStringLiteral(
                 "SELECT Kelime, Anlam1, Anlam2 FROM lekvor_tablo ORDER BY rowid"))) {
            const QStringList f = row.split(QLatin1Char('|'));
            const QString tag = faults::tagOf(f.value(0), f.value(1), f.value(2));
            QVERIFY2(!tag.isEmpty(), qPrintable("a record mixes two writes: " + f.value(0)));
            stored.insert(f[0], tag);
        }
        if (pending) {
            QMap<QString, QString> after = model;
            if (pending->op == QLatin1Char('D'))
                after.remove(pending->word);
            else
                after.insert(pending->word, pending->tag);
            QVERIFY2(stored == model || stored == after,
                     qPrintable(QStringLiteral("kill %1 during %2 %3: the table is neither "
                                               "before nor after the write")
                                    .arg(kill)
                                    .arg(pending->op)
                                    .arg(pending->word)));
            if (stored == after && after != model)
                ++landed;
            else
                ++notLanded;
            model = stored;
        } else {
            QVERIFY2(stored == model, qPrintable(QStringLiteral("kill %1: a reported write is "
                                                                "missing or another is there")
                                                     .arg(kill)));
            ++(out.isEmpty() ? atStart : idle);
        }

        // The store opens it, and the meaning index finds what was written last.
        store::Table t(QStringLiteral("Table1"));
        t.setDatabaseName(dir);
        t.open();
        QCOMPARE(t.recordCount(), model.size());
        t.close();
        const QString word = model.contains(written) ? written : model.lastKey();
        QCOMPARE(meaningSearch(dir, model[word] + QStringLiteral(" iki ") + word),
                 QStringList{word});
    }
    qInfo("writer: %d kills (seed %u): %d during a write that then held whole, %d during a "
          "write that left the old record, %d between writes, %d before the first write; "
          "%d writes reported done, every one kept; integrity ok after each kill",
          kKills, seed(), landed, notLanded, idle, atStart, writes);
}

namespace {

// An import's source: count words "i0000", ... each under its own tag.
void writeSource(const QString& path, int count) {
    QFile tsv(path);
    QVERIFY(tsv.open(QIODevice::WriteOnly));
    tsv.write("Kelime\tAnlam1\tAnlam2\n");
    for (const QString& w : faults::numberedWords(count, QStringLiteral("i"))) {
        const QString tag = QStringLiteral("i") + w;
        tsv.write((w + '\t' + faults::meaning(w, tag, 1) + '\t' + faults::meaning(w, tag, 2) + '\n')
                      .toUtf8());
    }
}

// What a stopped import left: "" when the file is sound and holds the old
// words and none or all of the imported ones (their number in imported).
QString importLeft(const QString& dir, const QStringList& oldWords, bool newFile, int count,
                   int& imported) {
    const QString file = faults::tableFile(dir);
    imported = 0;
    if (!QFileInfo::exists(file))
        return newFile ? QString() : QStringLiteral("the table file is gone");
    if (const QString damage = damageOf(file); !damage.isEmpty())
        return damage;
    const tools::CheckReport check = tools::checkWordTable(file);
    if (!check.usable)
        return QStringLiteral("not usable: ") + check.problems.join(QStringLiteral("; "));
    Db db(file);
    if (!store::hasMeaningIndex(db.handle()))
        return QStringLiteral("no meaning index");
    const QMap<QString, QString> stored = db.words();
    QStringList old;
    for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
        if (!it.key().startsWith(QLatin1Char('i')))
            old << it.key();
        else if (faults::tagOf(it.key(), it.value().section(QLatin1Char('|'), 0, 0),
                               it.value().section(QLatin1Char('|'), 1)) !=
                 QStringLiteral("i") + it.key())
            return QStringLiteral("word %1 is not as imported").arg(it.key());
        else
            ++imported;
    }
    if (old != oldWords)
        return QStringLiteral("the words from before changed");
    if (imported != 0 && imported != count)
        return QStringLiteral("%1 of %2 words imported").arg(imported).arg(count);
    if (imported == count) {
        const QString w = QStringLiteral("i0003");
        if (meaningSearch(dir, QStringLiteral("i%1 bir %1").arg(w)) != QStringList{w})
            return QStringLiteral("the meaning index does not find what was imported");
    }
    return {};
}

// A word table in a directory of its own, put back as it was before each run.
struct Target {
    explicit Target(int wordsBefore)
        : before(wordsBefore), oldWords(faults::numberedWords(qMax(wordsBefore, 0))) {
        if (before < 0)
            return;
        faults::makeTable(dir.path(), oldWords);
        QFile f(file());
        if (f.open(QIODevice::ReadOnly))
            pristine = f.readAll();
    }
    QString file() const { return faults::tableFile(dir.path()); }
    void restore() const {
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.filePath(name));
        if (before >= 0) {
            QFile f(file());
            if (!f.open(QIODevice::WriteOnly) || f.write(pristine) != pristine.size())
                qFatal("cannot put the table back");
        }
    }
    // Files a run left beside the table, other than the table and its
    // journal (which a kill may leave empty, and is harmless so).
    QStringList strays() const {
        QStringList out = QDir(dir.path()).entryList(QDir::Files);
        out.removeAll(QLatin1String(store::kTableFile));
        out.removeAll(QLatin1String(store::kTableFile) + QLatin1String("-journal"));
        return out;
    }

    QTemporaryDir dir;
    int before;
    QStringList oldWords;
    QByteArray pristine;
};

} // namespace

void KillTest::importKilled_data() {
    QTest::addColumn<int>("before"); // words in the table before; -1: no file
    QTest::newRow("into a table with words") << 200;
    QTest::newRow("into an empty table") << 0;
    QTest::newRow("into a new file") << -1;
}

// The data command, killed at random moments: all or nothing, with the
// words from before and the indexes, and a later run does the work.
void KillTest::importKilled() {
    QFETCH(int, before);
    constexpr int kKills = 8;
    constexpr int kImported = 1000;
    const Target target(before);
    QTemporaryDir sources;
    const QString source = sources.filePath(QStringLiteral("yeni.tsv"));
    writeSource(source, kImported);
    const auto start = [&](QProcess& p) {
        p.start(QStringLiteral(FAULTS_DATA_COMMAND),
                {QStringLiteral("import"), target.file(), source});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    };

    // A whole run, to learn how long the kills may wait.
    QElapsedTimer clock;
    clock.start();
    {
        QProcess whole;
        start(whole);
        QVERIFY(whole.waitForFinished(60000));
        QVERIFY2(whole.exitCode() == 0, whole.readAllStandardError().constData());
    }
    const int window = int(clock.elapsed() * 11 / 10) + 1;

    const quint32 seeded = seed() + quint32(before + 1);
    QRandomGenerator random(seeded);
    int none = 0, all = 0, finished = 0;
    bool rerun = false;
    for (int kill = 0; kill < kKills; ++kill) {
        target.restore();
        QProcess import;
        start(import);
        QThread::msleep(random.bounded(window));
        import.kill();
        QVERIFY(import.waitForFinished(20000));
        if (import.exitStatus() == QProcess::NormalExit) {
            QVERIFY2(import.exitCode() == 0, import.readAllStandardError().constData());
            ++finished;
        }
        int imported = 0;
        const QString left =
            importLeft(target.dir.path(), target.oldWords, before < 0, kImported, imported);
        QVERIFY2(left.isEmpty(), qPrintable(QStringLiteral("kill %1: ").arg(kill) + left));
        if (imported == kImported) {
            ++all;
        } else {
            ++none;
            if (!rerun) {
                // Nothing half-done stands in the way of doing it again.
                rerun = true;
                QProcess again;
                start(again);
                QVERIFY(again.waitForFinished(60000));
                QVERIFY2(again.exitCode() == 0, again.readAllStandardError().constData());
                QCOMPARE(Db(target.file()).words().size(), target.oldWords.size() + kImported);
            }
        }
    }
    qInfo("import %s: %d kills within %d ms (seed %u): %d left none of the %d words, %d all "
          "(%d of them after the import had ended)",
          QTest::currentDataTag(), kKills, window, seeded, none, kImported, all, finished);
}

void KillTest::importKilledAtEveryWrite_data() {
    // Into a table with words is one plain transaction, which the random
    // kills above cover; these two make the file or rebuild the indexes.
    QTest::addColumn<int>("before");
    QTest::newRow("into an empty table") << 0;
    QTest::newRow("into a new file") << -1;
}

// The same in-process, killed at each of the engine's writes in turn (the
// kill that random moments rarely hit: while the new file is being made).
void KillTest::importKilledAtEveryWrite() {
    QFETCH(int, before);
    constexpr int kImported = 30;
    faults::installFaultVfs();
    const Target target(before);
    QTemporaryDir sources;
    const QString source = sources.filePath(QStringLiteral("yeni.tsv"));
    writeSource(source, kImported);

    int none = 0, steps = 0, strays = 0;
    for (;; ++steps) {
        target.restore();
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            faults::injection().arm(faults::Injection::Action::Kill, steps);
            try {
                tools::importWords(target.file(), source, tools::Format::Tsv);
            } catch (...) {
                ::_exit(3);
            }
            ::_exit(0);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (WIFEXITED(status)) {
            QCOMPARE(WEXITSTATUS(status), 0);
            break; // ran to its end: every write has had its kill
        }
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        int imported = 0;
        const QString left =
            importLeft(target.dir.path(), target.oldWords, before < 0, kImported, imported);
        QVERIFY2(left.isEmpty(),
                 qPrintable(QStringLiteral("killed at write %1: ").arg(steps) + left));
        if (imported == 0)
            ++none;
        if (!target.strays().isEmpty())
            ++strays; // a file killed while being made, under a name of its own
    }
    qInfo("import %s: killed at each of its %d writes: %d left none of the %d words, %d all; "
          "%d left a half-made file under another name beside the table",
          QTest::currentDataTag(), steps, none, kImported, steps - none, strays);
}

QTEST_GUILESS_MAIN(KillTest)
#include "tst_faults_kill.moc"
