// Writes that the file system refuses: the engine's own writes failing at
// each step in turn (an I/O error, a full disk), a file-size limit, and a
// read-only directory or file. A post, an append, a delete and an import
// must each give a clear error naming the file, leave the table as it was,
// and succeed once the fault is lifted.
#include "../store/fixture.h"
#include "faults_fixture.h"
#include "faultvfs.h"
#include "store/dataset.h"
#include "store/error.h"
#include "tools/wordtable.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <climits>
#include <csignal>
#include <sys/resource.h>

using faults::Db;
using Words = QMap<QString, QString>;

namespace {

enum class Op { Post, Append, Delete, Import };

const QString kAnlam1 = QStringLiteral("Anlam1");
const QString kAnlam2 = QStringLiteral("Anlam2");
const QString kNewWord = QStringLiteral("yeni");
constexpr int kOldWords = 20;
constexpr int kImported = 40;

QString opName(Op op) {
    return QStringList{"post", "append", "delete", "import"}.at(int(op));
}

QString bothMeanings(const QString& word, const QString& tag) {
    return faults::meaning(word, tag, 1) + QLatin1Char('|') + faults::meaning(word, tag, 2);
}

// A word table of kOldWords words, and a source of kImported more.
struct Setup {
    // Made once, then copied: a sweep sets up some hundred times.
    Setup() {
        static const QPair<QByteArray, QByteArray> made = [] {
            QTemporaryDir tmp;
            faults::makeTable(tmp.path(), faults::numberedWords(kOldWords));
            QFile table(faults::tableFile(tmp.path()));
            QByteArray tsv;
            for (const QString& w : faults::numberedWords(kImported, QStringLiteral("i")))
                tsv += (w + '\t' + faults::meaning(w, QStringLiteral("i"), 1) + '\t' +
                        faults::meaning(w, QStringLiteral("i"), 2) + '\n')
                           .toUtf8();
            return qMakePair(table.open(QIODevice::ReadOnly) ? table.readAll() : QByteArray(), tsv);
        }();
        for (const auto& [path, bytes] :
             {qMakePair(file(), made.first), qMakePair(source(), made.second)}) {
            QFile f(path);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                qFatal("cannot write %s", qPrintable(path));
        }
        before = Db(file()).words();
    }
    QString file() const { return faults::tableFile(dir.path()); }
    QString source() const { return sources.filePath(QStringLiteral("yeni.tsv")); }

    // The table once op has been done.
    Words after(Op op) const {
        Words w = before;
        const QString victim = faults::numberedWords(kOldWords).at(5);
        switch (op) {
        case Op::Post:
            w.insert(victim, bothMeanings(victim, QStringLiteral("f1")));
            break;
        case Op::Append:
            w.insert(kNewWord, bothMeanings(kNewWord, QStringLiteral("f1")));
            break;
        case Op::Delete:
            w.remove(victim);
            break;
        case Op::Import:
            for (const QString& i : faults::numberedWords(kImported, QStringLiteral("i")))
                w.insert(i, bothMeanings(i, QStringLiteral("i")));
            break;
        }
        return w;
    }

    QTemporaryDir dir, sources;
    Words before;
};

// The entry view with op made ready: the record edited or new, or the
// record to delete current. finish() writes it.
struct Entry {
    Entry(const QString& dir, Op op) : op_(op) {
        t.setDatabaseName(dir);
        t.open();
        t.moveTo(5);
        if (op == Op::Post) {
            t.edit();
            const QString word = t.fieldText(QStringLiteral("Kelime"));
            t.setFieldText(kAnlam1, faults::meaning(word, QStringLiteral("f1"), 1));
            t.setFieldText(kAnlam2, faults::meaning(word, QStringLiteral("f1"), 2));
        } else if (op == Op::Append) {
            t.append();
            t.setFieldText(QStringLiteral("Kelime"), kNewWord);
            t.setFieldText(kAnlam1, faults::meaning(kNewWord, QStringLiteral("f1"), 1));
            t.setFieldText(kAnlam2, faults::meaning(kNewWord, QStringLiteral("f1"), 2));
        }
        state_ = t.state();
        count_ = t.recordCount();
        text_ = t.fieldText(kAnlam2);
    }
    void finish() {
        if (op_ == Op::Delete)
            t.remove();
        else
            t.post();
    }
    // The view as it stood before the write was tried.
    bool unchanged() const {
        return t.state() == state_ && t.recordCount() == count_ && t.fieldText(kAnlam2) == text_;
    }

    store::Table t{QStringLiteral("Table1")};
    Op op_;
    store::State state_;
    int count_;
    QString text_;
};

// Runs op to its end; the error it gave, or "".
QString attempt(Op op, Setup& s, Entry* entry) {
    try {
        if (op == Op::Import)
            tools::importWords(s.file(), s.source(), tools::Format::Tsv);
        else
            entry->finish();
    } catch (const store::Error& e) {
        return e.message();
    }
    return {};
}

// A clear error: the engine's own words and the file.
bool namesEngineAndFile(const QString& message, const QString& file) {
    const bool engine = message.contains(QLatin1String(sqlite3_errstr(SQLITE_IOERR))) ||
                        message.contains(QLatin1String(sqlite3_errstr(SQLITE_FULL)));
    return engine && message.contains(QDir::toNativeSeparators(file));
}

} // namespace

class WriteFaultTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { faults::installFaultVfs(); }

    void engineWriteFails_data();
    void engineWriteFails();
    void fileSizeLimit_data();
    void fileSizeLimit();
    void readOnly_data();
    void readOnly();
};

void WriteFaultTest::engineWriteFails_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("persistent");
    for (Op op : {Op::Post, Op::Append, Op::Delete, Op::Import}) {
        const QByteArray name = opName(op).toUtf8();
        QTest::newRow(name + ", I/O error from then on") << op << SQLITE_IOERR << true;
        QTest::newRow(name + ", one I/O error") << op << SQLITE_IOERR << false;
        // The engine takes a full disk as it takes an I/O error; its message differs.
        if (op == Op::Post || op == Op::Import)
            QTest::newRow(name + ", disk full from then on") << op << SQLITE_FULL << true;
    }
}

// The fault comes at the engine's first write, then at its second, and so
// on to its last (for the import's many writes, at twenty of them spread
// evenly, the last ones among them).
void WriteFaultTest::engineWriteFails() {
    QFETCH(Op, op);
    QFETCH(int, code);
    QFETCH(bool, persistent);
    faults::Injection& in = faults::injection();

    int writes = 0;
    {
        Setup s;
        std::unique_ptr<Entry> entry;
        if (op != Op::Import)
            entry = std::make_unique<Entry>(s.dir.path(), op);
        in.arm(faults::Injection::Action::Fail, INT_MAX);
        QCOMPARE(attempt(op, s, entry.get()), QString());
        writes = in.calls;
        in.lift();
    }
    QList<int> steps;
    const int most = op == Op::Import ? 20 : 100;
    for (int i = 0; i < qMin(writes, most); ++i)
        steps << (writes <= most ? i : writes - 1 - i * (writes - 1) / (most - 1));

    int failed = 0;
    for (int step : std::as_const(steps)) {
        const QString at = QStringLiteral("fault at write %1 of %2: ").arg(step).arg(writes);
        Setup s;
        std::unique_ptr<Entry> entry;
        if (op != Op::Import)
            entry = std::make_unique<Entry>(s.dir.path(), op);
        in.arm(faults::Injection::Action::Fail, step, code, persistent);
        const QString error = attempt(op, s, entry.get());
        const bool met = in.failures > 0;
        in.lift();
        QVERIFY2(met, qPrintable(at + "not met"));

        if (error.isEmpty()) {
            // Reported done although the engine met a fault: then it is all there.
            QVERIFY2(Db(s.file()).words() == s.after(op),
                     qPrintable(at + "reported done, not there"));
            continue;
        }
        ++failed;
        QVERIFY2(namesEngineAndFile(error, s.file()), qPrintable(at + error));
        QVERIFY2(Db(s.file()).words() == s.before, qPrintable(at + "the table changed"));
        if (entry)
            QVERIFY2(entry->unchanged(), qPrintable(at + "the view lost its state"));

        // Lifted: the same write now goes through.
        const QString again = attempt(op, s, entry.get());
        QVERIFY2(again.isEmpty(), qPrintable(at + "after lifting: " + again));
        QVERIFY2(Db(s.file()).words() == s.after(op), qPrintable(at + "not written after lifting"));
        if (entry) {
            QCOMPARE(entry->t.state(), store::State::Browse);
            QCOMPARE(entry->t.recordCount(), s.after(op).size());
        }
    }
    QVERIFY(failed > 0);
    qInfo("%s: %d writes, a fault at %d of them: %d refused with an error, %d got over it",
          QTest::currentDataTag(), writes, int(steps.size()), failed, int(steps.size()) - failed);
}

void WriteFaultTest::fileSizeLimit_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<int>("limit"); // bytes; -1: the table's size
    for (Op op : {Op::Post, Op::Append, Op::Delete, Op::Import}) {
        const QByteArray name = opName(op).toUtf8();
        QTest::newRow(name + ", no room") << op << 0;
        QTest::newRow(name + ", room for a journal's start") << op << 3000;
        QTest::newRow(name + ", room for the table as it is") << op << -1;
    }
}

// A limit on file sizes (setrlimit in a child, SIGXFSZ ignored): the
// writer reports the error, the table stays, and the same process writes
// once the limit is lifted.
void WriteFaultTest::fileSizeLimit() {
    QFETCH(Op, op);
    QFETCH(int, limit);
    Setup s;
    const qint64 bytes = limit < 0 ? QFileInfo(s.file()).size() : limit;

    QProcess child;
    QStringList lines;
    if (op == Op::Import) {
        child.setChildProcessModifier([bytes] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit r{rlim_t(bytes), RLIM_INFINITY};
            setrlimit(RLIMIT_FSIZE, &r);
        });
        child.start(QStringLiteral(FAULTS_DATA_COMMAND),
                    {QStringLiteral("import"), s.file(), s.source()});
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        const QString err = QString::fromUtf8(child.readAllStandardError());
        if (child.exitCode() != 0) {
            QCOMPARE(child.exitCode(), 1);
            QVERIFY2(namesEngineAndFile(err, s.file()), qPrintable(err));
            QCOMPARE(Db(s.file()).words(), s.before);
            QVERIFY(tools::importWords(s.file(), s.source(), tools::Format::Tsv).errorCount == 0);
        } else {
            QVERIFY2(limit < 0, "a write past the limit was reported done");
        }
        QCOMPARE(Db(s.file()).words(), s.after(op));
        return;
    }

    child.start(QStringLiteral(FAULTS_WRITER),
                {QStringLiteral("once"), s.dir.path(), opName(op), QString::number(bytes)});
    const auto readLine = [&] {
        while (!child.canReadLine() && child.waitForReadyRead(30000)) {
        }
        return QString::fromUtf8(child.readLine()).trimmed();
    };
    const QString result = readLine();
    const QString state = readLine();
    const QString wanted = QStringLiteral("state %1 %2")
                               .arg(op == Op::Post     ? "EDIT"
                                    : op == Op::Append ? "INSERT"
                                                       : "BROWSE");
    if (result.startsWith(QLatin1String("error "))) {
        const QString error = result.mid(6).replace(QLatin1String("\\n"), QLatin1String("\n"));
        QVERIFY2(namesEngineAndFile(error, s.file()), qPrintable(error));
        QCOMPARE(state, wanted.arg(kOldWords + (op == Op::Append ? 1 : 0)));
        QCOMPARE(Db(s.file()).words(), s.before);
        child.write("lift\n");
        QCOMPARE(readLine(), QStringLiteral("ok"));
        QCOMPARE(readLine(), QStringLiteral("state BROWSE %1").arg(s.after(op).size()));
    } else {
        QVERIFY2(limit < 0, qPrintable("a write past the limit gave: " + result));
        QCOMPARE(result, QStringLiteral("ok"));
    }
    QVERIFY(child.waitForFinished(30000));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(Db(s.file()).words(), s.after(op));
}

void WriteFaultTest::readOnly_data() {
    QTest::addColumn<Op>("op");
    QTest::addColumn<bool>("directory"); // else the table file is read-only
    QTest::addColumn<QString>("says");
    for (Op op : {Op::Post, Op::Append, Op::Delete, Op::Import}) {
        const QByteArray name = opName(op).toUtf8();
        QTest::newRow(name + ", read-only directory")
            << op << true << QStringLiteral("writes a journal file beside the table");
        QTest::newRow(name + ", read-only file")
            << op << false
            << (op == Op::Import ? QStringLiteral("the file is read-only")
                                 : QStringLiteral("Table1: Cannot modify a read-only dataset"));
    }
}

// The file or its directory read-only: the view opened on it or the import
// says so, and once it is writable again the write goes through.
void WriteFaultTest::readOnly() {
    QFETCH(Op, op);
    QFETCH(bool, directory);
    QFETCH(QString, says);
    Setup s;
    const QString target = directory ? s.dir.path() : s.file();
    const QFile::Permissions was = QFile::permissions(target);
    QVERIFY(QFile::setPermissions(
        target, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther |
                    (directory ? QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                               : QFile::Permissions())));
    QString error;
    {
        fixture::WithoutFileOverride asUser;
        const QString probe = s.dir.filePath(QStringLiteral("probe"));
        if (directory ? QFile(probe).open(QIODevice::WriteOnly)
                      : QFile(s.file()).open(QIODevice::ReadWrite)) {
            QFile::remove(probe);
            QFile::setPermissions(target, was);
            QSKIP("this process writes where it may not");
        }
        std::unique_ptr<Entry> entry;
        try {
            if (op != Op::Import)
                entry = std::make_unique<Entry>(s.dir.path(), op);
            error = attempt(op, s, entry.get());
        } catch (const store::Error& e) {
            error = e.message(); // the view refused to make the write ready
        }
    }
    QVERIFY(QFile::setPermissions(target, was));
    QVERIFY2(!error.isEmpty(), "a write to a read-only place was reported done");
    QVERIFY2(error.contains(says), qPrintable(error));
    if (directory)
        QVERIFY2(error.contains(QDir::toNativeSeparators(s.file())), qPrintable(error));
    qInfo("%s: %s", QTest::currentDataTag(), qPrintable(QString(error).replace('\n', " / ")));
    QCOMPARE(Db(s.file()).words(), s.before);

    // Writable again: a view opened now, or the import, writes.
    std::unique_ptr<Entry> entry;
    if (op != Op::Import)
        entry = std::make_unique<Entry>(s.dir.path(), op);
    QCOMPARE(attempt(op, s, entry.get()), QString());
    QCOMPARE(Db(s.file()).words(), s.after(op));
}

QTEST_GUILESS_MAIN(WriteFaultTest)
#include "tst_faults_write.moc"
