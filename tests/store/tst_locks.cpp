// Record locks between programs: another program (table_driver, a real
// process) edits a word while this one tries to edit or delete it; every way
// that program lets go, kill -9 included; the data command's import beside
// a locked word; and the lock file itself: its mode and group, and the
// names it refuses to follow.

#include "fixture.h"
#include "store/dataset.h"
#include "store/recordlock.h"
#include "tabledriver.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTest>
#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace fixture;
using store::State;

namespace {

const QString K = QStringLiteral("Kelime");
const QString A1 = QStringLiteral("Anlam1");

const QString kLocked = QStringLiteral(
    "locked: The word is locked: another program is editing it. It can be changed once that "
    "program has posted or cancelled its edit.\nFile: ");

QString modeAndGroup(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    return QStringLiteral("%1 %2").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0')).arg(st.st_gid);
}

} // namespace

class TestLocks : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;
    std::unique_ptr<store::Table> t;

    void openOn(const QStringList& words) {
        t.reset();
        QDir(tmp.path()).removeRecursively();
        QVERIFY(QDir().mkpath(tmp.path()));
        makeTable(tmp.path(), wordsOf(words));
        t = std::make_unique<store::Table>(QStringLiteral("Table1"));
        t->setDatabaseName(tmp.path());
        t->open();
    }
    QString table() const { return tableFile(tmp.path()); }

private slots:
    // A edits, B is refused for the edit and the delete of that word alone
    // and keeps its state; A posts, and B edits what A wrote.
    void twoProgramsOnOneWord() {
        openOn({"elma", "kiraz", "vişne"});
        Program a(tmp.path());
        QCOMPARE(a("open"), "ok");
        QCOMPARE(a("locate kiraz"), "ok");
        QCOMPARE(a("edit"), "ok");
        QCOMPARE(a("set Anlam1 cherry A"), "ok");

        QVERIFY(t->locate(K, QStringLiteral("kiraz")));
        const QString refused = failure([&] { t->edit(); });
        QCOMPARE(refused, kLocked + QDir::toNativeSeparators(table()));
        QCOMPARE(t->state(), State::Browse);
        QCOMPARE(t->fieldText(A1), "kiraz 1");
        QVERIFY(failure([&] { t->remove(); }).startsWith(QLatin1String("locked: ")));
        QCOMPARE(t->recordCount(), 3);
        QCOMPARE(t->fieldText(K), "kiraz");
        QVERIFY(store::recordsLocked(table()));

        // Other words, and new ones, are free.
        t->first();
        t->edit();
        t->setFieldText(A1, QStringLiteral("apple B"));
        t->post();
        t->append();
        t->setFieldText(K, QStringLiteral("erik"));
        t->post();

        QCOMPARE(a("post"), "ok");
        QVERIFY(!store::recordsLocked(table()));
        QVERIFY(t->locate(K, QStringLiteral("kiraz")));
        t->edit();
        QCOMPARE(t->fieldText(A1), "cherry A"); // read afresh under the lock
        t->setFieldText(A1, QStringLiteral("cherry B"));
        QCOMPARE(a("locate kiraz"), "ok");
        QVERIFY2(a("edit").startsWith(QLatin1String("locked: The word is locked")), "A refused");
        t->post();
        QCOMPARE(a("edit"), "ok");
        QCOMPARE(a("get Anlam1"), "ok cherry B");
        QCOMPARE(a("cancel"), "ok");
        QCOMPARE(Other(table()).column(QStringLiteral("SELECT Kelime || ':' || ifnull(Anlam1, '') "
                                                      "FROM lekvor_tablo ORDER BY Kelime")),
                 QStringList({"elma:apple B", "erik:", "kiraz:cherry B", "vişne:vişne 1"}));
    }

    // Every way the other program lets go of the word frees it, and no lock
    // is left behind.
    void lettingGo_data() {
        QTest::addColumn<QString>("how");
        for (const char* how : {"post", "cancel", "remove", "close", "refresh", "quit", "kill"})
            QTest::newRow(how) << QString::fromLatin1(how);
    }
    void lettingGo() {
        QFETCH(QString, how);
        openOn({"elma", "kiraz"});
        Program a(tmp.path());
        QCOMPARE(a("open"), "ok");
        QCOMPARE(a("locate kiraz"), "ok");
        QCOMPARE(a("edit"), "ok");
        QCOMPARE(a("set Anlam1 A"), "ok");
        QVERIFY(t->locate(K, QStringLiteral("kiraz")));
        QVERIFY(failure([&] { t->edit(); }).startsWith(QLatin1String("locked: ")));

        if (how == QLatin1String("quit"))
            a.quit(); // the program's end, the edit not posted
        else if (how == QLatin1String("kill"))
            a.kill();
        else
            QCOMPARE(a(how), "ok");
        QVERIFY(!store::recordsLocked(table()));
        if (how == QLatin1String("remove")) {
            QCOMPARE(failure([&] { t->edit(); }),
                     "conflict: Another program deleted the word.\nFile: " +
                         QDir::toNativeSeparators(table()));
            QCOMPARE(t->recordCount(), 1); // the word leaves the view, no blank row
            QCOMPARE(t->fieldText(K), "elma");
            return;
        }
        t->edit();
        QCOMPARE(t->state(), State::Edit);
        QCOMPARE(t->fieldText(A1),
                 how == QLatin1String("post") || how == QLatin1String("refresh") ? "A" : "kiraz 1");
        t->cancel();
    }

    // The data command adds words beside a word being edited: an insert takes
    // no lock and waits for none, and the edit posts afterwards.
    void importBesideALockedWord() {
        openOn({"elma", "kiraz"});
        QVERIFY(t->locate(K, QStringLiteral("kiraz")));
        t->edit();
        t->setFieldText(A1, QStringLiteral("kırmızı"));
        QFile source(tmp.filePath(QStringLiteral("new.tsv")));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("kiraz\tbaşka bir kiraz\nmuz\tsarı\n");
        source.close();
        QProcess data;
        data.start(
            QStringLiteral(DATA_COMMAND),
            {QStringLiteral("import"), QStringLiteral("--quiet"), table(), source.fileName()});
        QVERIFY(data.waitForFinished());
        QVERIFY2(data.exitCode() == 0, data.readAllStandardError().constData());
        t->post();
        QCOMPARE(
            Other(table()).column(QStringLiteral("SELECT Kelime || ':' || Anlam1 FROM "
                                                 "lekvor_tablo ORDER BY rowid")),
            QStringList({"elma:elma 1", "kiraz:kırmızı", "kiraz:başka bir kiraz", "muz:sarı"}));
    }

    // Two views in one process exclude each other as two programs do; a view
    // that only reads makes no lock file and blocks no one.
    void viewsAndReaders() {
        openOn({"elma"});
        QVERIFY(!QFileInfo::exists(store::recordLockFile(table())));
        {
            store::Table other(QStringLiteral("Table2"));
            other.setDatabaseName(tmp.path());
            other.open();
            t->edit();
            QVERIFY(failure([&] { other.edit(); }).startsWith(QLatin1String("locked: ")));
            t->cancel();
            other.edit();
            other.cancel();
        }

        openOn({"elma"});
        t.reset(); // the reader gets a connection of its own
        QVERIFY(QFile::setPermissions(table(), QFile::ReadOwner | QFile::ReadGroup));
        {
            WithoutFileOverride asUser;
            store::Table reader(QStringLiteral("Table1"));
            reader.setDatabaseName(tmp.path());
            reader.open();
            QVERIFY(reader.readOnly());
            QVERIFY(failure([&] { reader.edit(); }).contains("read-only"));
            QVERIFY(failure([&] { reader.remove(); }).contains("read-only"));
        }
        QVERIFY(!QFileInfo::exists(store::recordLockFile(table())));
        QVERIFY(QFile::setPermissions(table(), QFile::ReadOwner | QFile::WriteOwner));
    }

    // The lock file takes the table's read and write bits whatever the
    // umask, and its group: the table's, or the setgid folder's.
    void lockFileModeAndGroup_data() {
        QTest::addColumn<int>("tableMode");
        QTest::addColumn<bool>("setgidFolder");
        QTest::newRow("group-shared table") << 0664 << false;
        QTest::newRow("private table") << 0600 << false;
        QTest::newRow("table for all") << 0666 << false;
        QTest::newRow("setgid folder") << 0664 << true;
    }
    void lockFileModeAndGroup() {
        QFETCH(int, tableMode);
        QFETCH(bool, setgidFolder);
        const group* other = ::getgrnam("nogroup");
        if (!other || getuid() != 0)
            QSKIP("needs root and the group nogroup to give files another group");
        const QString dir = tmp.filePath(QStringLiteral("shared"));
        QDir(dir).removeRecursively();
        QVERIFY(QDir().mkpath(dir));
        makeTable(dir, wordsOf({"elma"}));
        const QByteArray folder = QFile::encodeName(dir);
        const QByteArray file = QFile::encodeName(tableFile(dir));
        // As installed: the folder setgid, folder and table of the group.
        if (setgidFolder) {
            QCOMPARE(::chown(folder.constData(), uid_t(-1), other->gr_gid), 0);
            QCOMPARE(::chmod(folder.constData(), 02775), 0);
        }
        QCOMPARE(::chown(file.constData(), uid_t(-1), other->gr_gid), 0);
        QCOMPARE(::chmod(file.constData(), mode_t(tableMode)), 0);
        const mode_t umask = ::umask(077);
        {
            store::Table shared(QStringLiteral("Table1"));
            shared.setDatabaseName(dir);
            shared.open();
            shared.edit();
            shared.cancel();
        }
        ::umask(umask);
        QCOMPARE(modeAndGroup(store::recordLockFile(tableFile(dir))),
                 QStringLiteral("%1 %2").arg(tableMode, 4, 8, QLatin1Char('0')).arg(other->gr_gid));
    }

    // A name that is not a plain file of its own is never used: a symbolic
    // link is not followed (its target is not made), a folder or a FIFO is
    // refused, and the edit with them; an existing file is left as it is.
    void lockFileNames_data() {
        QTest::addColumn<QString>("planted");
        QTest::addColumn<QString>("message");
        QTest::newRow("symbolic link") << "link"
                                       << "error: The lock file of the word table is a symbolic "
                                          "link, which is not followed";
        QTest::newRow("dangling link") << "dangling"
                                       << "error: The lock file of the word table is a symbolic "
                                          "link, which is not followed";
        QTest::newRow("folder") << "folder"
                                << "error: Cannot open the lock file of the word table: Is a "
                                   "directory";
        QTest::newRow("fifo") << "fifo"
                              << "error: The lock file of the word table is not a plain file";
        QTest::newRow("existing file") << "file"
                                       << "no error";
    }
    void lockFileNames() {
        QFETCH(QString, planted);
        QFETCH(QString, message);
        openOn({"elma"});
        const QString lockFile = store::recordLockFile(table());
        const QString target = tmp.filePath(QStringLiteral("target"));
        const QByteArray name = QFile::encodeName(lockFile);
        if (planted == QLatin1String("link")) {
            QFile f(target);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("keep");
            f.close();
            QVERIFY(QFile::link(target, lockFile));
        } else if (planted == QLatin1String("dangling")) {
            QVERIFY(QFile::link(target, lockFile));
        } else if (planted == QLatin1String("folder")) {
            QVERIFY(QDir().mkdir(lockFile));
        } else if (planted == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(name.constData(), 0664), 0);
        } else {
            QFile f(lockFile);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                     QFile::WriteOther));
        }
        const QString before = modeAndGroup(lockFile);
        const QString f = failure([&] { t->edit(); });
        QVERIFY2(f.startsWith(message), qPrintable(f));
        QCOMPARE(t->state(), message == QLatin1String("no error") ? State::Edit : State::Browse);
        QCOMPARE(modeAndGroup(lockFile), before);
        if (planted == QLatin1String("dangling"))
            QVERIFY(!QFileInfo::exists(target));
        if (planted == QLatin1String("link")) {
            QFile kept(target);
            QVERIFY(kept.open(QIODevice::ReadOnly));
            QCOMPARE(kept.readAll(), "keep");
        }
        t->cancel();
        t.reset();
        QFile::remove(lockFile);
        QDir().rmdir(lockFile);
        QFile::remove(target);
    }
};

QTEST_GUILESS_MAIN(TestLocks)
#include "tst_locks.moc"
