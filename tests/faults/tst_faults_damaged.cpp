// Damaged or wrong files where the word table should be, met by the
// program's real window set: each gives error boxes with a clear message,
// never a crash, and the windows keep working.
#include "../kit/kit_data_fixture.h"
#include "app/application.h"
#include "app/errorbox.h"
#include "app/windowset.h"
#include "faults_fixture.h"
#include "store/datadir.h"
#include "ui/about/hakkinda_form.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/dbgrid.h"
#include "ui/kit/guard.h"
#include "ui/kit/statusbar.h"
#include "ui/main/ana_form.h"
#include "ui/search/ara_form.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

using faults::Db;

namespace {

constexpr int kPage = 4096;

QString dataDir() {
    return store::dataDirectory();
}
QString tableFile() {
    return faults::tableFile(dataDir());
}

// Words "akelime00" ... "zkelime19", in alphabetical order, so each page of
// the table holds words of one or two letters; each meaning carries a mark
// found nowhere else in the file.
QStringList alphabetWords() {
    QStringList out;
    for (const QChar letter : QStringLiteral("abcdefghijklmnoprstuvyz"))
        for (int i = 0; i < 20; ++i)
            out << letter + QStringLiteral("kelime%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}

void makeTable() {
    QDir(dataDir()).removeRecursively();
    QVERIFY(QDir().mkpath(dataDir()));
    QList<support::Word> words;
    for (const QString& w : alphabetWords())
        words.append({w, QStringLiteral("ISARET-%1 ilk anlam, biraz uzun bir açıklama").arg(w),
                      QStringLiteral("ikinci anlam")});
    support::makeWordTable(tableFile(), words);
}

QByteArray randomBytes(QRandomGenerator& random, qsizetype n) {
    QByteArray bytes(n, Qt::Uninitialized);
    for (char& c : bytes)
        c = char(random.bounded(256));
    return bytes;
}

// Writes bytes over the file at an offset.
void overwrite(qint64 at, const QByteArray& bytes) {
    QFile f(tableFile());
    QVERIFY(f.open(QIODevice::ReadWrite));
    QVERIFY(f.seek(at));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The page that holds a word's first meaning.
qint64 pageOfMeaning(const QString& word) {
    QFile f(tableFile());
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const qsizetype at = f.readAll().indexOf(("ISARET-" + word).toUtf8());
    return at < 0 ? -1 : at / kPage;
}

} // namespace

class DamagedTest : public QObject {
    Q_OBJECT

    QStringList boxes;  // texts of the error boxes, in order
    QStringList modals; // the windows shown modally and closed by the closer
    QTimer closer;

    // Starts as the program does: the four windows in order, then the main
    // window shown.
    std::unique_ptr<app::WindowSet> start() {
        auto windows = std::make_unique<app::WindowSet>();
        windows->create(ana_form);
        windows->create(ara_form);
        windows->create(giris_form);
        windows->create(hakkinda_form);
        ana_form->show();
        return windows;
    }

    // A key of the main window's command table, pressed as the user would,
    // the main window active; inModal runs once the window the key opens is
    // up, and a late timer closes that window should a check fail inside.
    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
               kit::Form* opens = nullptr, const std::function<void()>& inModal = {}) {
        if (!datafix::activate(ana_form))
            qWarning("the main window did not become active");
        if (opens) {
            QTimer::singleShot(0, opens, inModal);
            QTimer::singleShot(20000, opens, [opens] { opens->close(); });
        }
        QTest::keyClick(ana_form, key, modifiers);
    }

    // Opens the search window by its key and searches for each text in
    // turn; the status line after each search.
    QStringList search(Qt::Key key, const QStringList& texts) {
        QStringList statuses;
        press(key, Qt::NoModifier, ara_form, [&] {
            auto* edit = ara_form->findChild<QLineEdit*>(QStringLiteral("Edit1"));
            auto* status = ara_form->findChild<kit::StatusBar*>(QStringLiteral("StatusBar1"));
            auto* grid = ara_form->findChild<kit::DBGrid*>(QStringLiteral("DBGrid2"));
            for (const QString& text : texts) {
                edit->setText(text);
                QTest::qWait(60); // the list draws its rows, and an error shows after that
                grid->scrollToBottom();
                QTest::qWait(40);
                statuses << status->panelText(0);
            }
            ara_form->close();
        });
        return statuses;
    }

    // Opens the word entry window and jumps to text.
    void jump(const QString& text) {
        press(Qt::Key_J, Qt::ControlModifier, giris_form, [&] {
            giris_form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(text);
            giris_form->findChild<QPushButton*>(QStringLiteral("Button2"))->click();
            QTest::qWait(100);
            giris_form->close();
        });
    }

    // The main window still opens the about window.
    bool aboutOpens() {
        modals.clear();
        press(Qt::Key_F1);
        return modals == QStringList{QStringLiteral("hakkinda_form")};
    }

private slots:
    void initTestCase() {
        closer.setInterval(20);
        connect(&closer, &QTimer::timeout, this, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                boxes << box->text();
                box->close();
            } else if (modal == hakkinda_form) {
                modals << modal->objectName();
                modal->close();
            }
        });
        closer.start();
    }
    void init() { boxes.clear(); }
    void cleanupTestCase() { QDir(dataDir()).removeRecursively(); }

    void wrongFiles_data();
    void wrongFiles();
    void damagedPageMetBySearch();
    void randomDamage();
};

void DamagedTest::wrongFiles_data() {
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QStringList>("atStart"); // first lines of the boxes, search view's first
    QTest::addColumn<QString>("afterStart");  // status line of a search, or its box's first line
    const QString none = QStringLiteral("no such table: lekvor_tablo");
    QTest::newRow("empty file") << "empty" << QStringList{none, none} << none;
    QTest::newRow("directory of that name")
        << "directory"
        << QStringList{"unable to open database file", "unable to open database file"}
        << "unable to open database file";
    QTest::newRow("header overwritten")
        << "header" << QStringList{"file is not a database", "file is not a database"}
        << "file is not a database";
    QTest::newRow("schema page overwritten")
        << "schema"
        << QStringList{"database disk image is malformed", "database disk image is malformed"}
        << "database disk image is malformed";
    QTest::newRow("a database without the table") << "notable" << QStringList{none, none} << none;
    QTest::newRow("the table without sirala")
        << "noindex" << QStringList{"no such index: sirala"} << "Listelenen Kayıt  : 20";
    QTest::newRow("locked by another program")
        << "locked" << QStringList{"database is locked", "database is locked"}
        << "Listelenen Kayıt  : 20";
}

// Start-up shows one box for each view that cannot open, the main window
// then opens the about window, and a search either works or shows its box.
void DamagedTest::wrongFiles() {
    QFETCH(QString, setup);
    QFETCH(QStringList, atStart);
    QFETCH(QString, afterStart);
    makeTable();
    std::unique_ptr<Db> locker;
    if (setup == QLatin1String("empty")) {
        QVERIFY(QFile::resize(tableFile(), 0));
    } else if (setup == QLatin1String("directory")) {
        QVERIFY(QFile::remove(tableFile()));
        QVERIFY(QDir().mkdir(tableFile()));
    } else if (setup == QLatin1String("header")) {
        QRandomGenerator random(7);
        overwrite(0, randomBytes(random, 100));
    } else if (setup == QLatin1String("schema")) {
        QRandomGenerator random(8);
        overwrite(100, randomBytes(random, kPage - 100));
    } else if (setup == QLatin1String("notable")) {
        QVERIFY(QFile::remove(tableFile()));
        QCOMPARE(Db(tableFile(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                     .exec(QStringLiteral("CREATE TABLE kelimeler (Kelime TEXT)")),
                 QString());
    } else if (setup == QLatin1String("noindex")) {
        QCOMPARE(Db(tableFile()).exec(QStringLiteral("DROP INDEX sirala")), QString());
    } else if (setup == QLatin1String("locked")) {
        locker = std::make_unique<Db>(tableFile());
        QCOMPARE(locker->exec(QStringLiteral("BEGIN EXCLUSIVE")), QString());
    }

    auto windows = start();
    QCOMPARE(boxes.size(), atStart.size());
    for (int i = 0; i < boxes.size(); ++i) {
        QVERIFY2(boxes[i].startsWith(atStart[i]), qPrintable(boxes[i]));
        QVERIFY2(boxes[i].contains(QDir::toNativeSeparators(tableFile())), qPrintable(boxes[i]));
    }
    locker.reset(); // the other program lets go
    QVERIFY(aboutOpens());

    boxes.clear();
    const QStringList statuses = search(Qt::Key_F8, {QStringLiteral("ak")});
    if (afterStart.startsWith(QLatin1String("Listelenen"))) {
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
        QCOMPARE(statuses, QStringList{afterStart});
    } else {
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes[0].startsWith(afterStart), qPrintable(boxes[0]));
    }
    QVERIFY(aboutOpens());
    windows->end();
}

// A page of words damaged where only reading it shows: start-up and the
// first words are fine; the search that lists the damaged words shows the
// error once for the user's action, however many rows it cannot read, and
// drawing the list again brings no new box.
void DamagedTest::damagedPageMetBySearch() {
    makeTable();
    const qint64 page = pageOfMeaning(QStringLiteral("mkelime10"));
    QVERIFY(page > 1);
    QVERIFY2(pageOfMeaning(QStringLiteral("akelime00")) != page, "the first words share the page");
    QRandomGenerator random(9);
    overwrite(page * kPage, randomBytes(random, kPage));

    auto windows = start();
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));

    qsizetype shown = 0, later = 0;
    press(Qt::Key_F8, Qt::NoModifier, ara_form, [&] {
        ara_form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(QStringLiteral("mk"));
        auto* grid = ara_form->findChild<kit::DBGrid*>(QStringLiteral("DBGrid2"));
        QTest::qWait(300);
        grid->scrollToBottom();
        QTest::qWait(300);
        shown = boxes.size();
        grid->scrollToTop();
        grid->viewport()->update();
        QTest::qWait(500);
        later = boxes.size();
        ara_form->close();
    });
    QCOMPARE(shown, 1);
    QCOMPARE(later, shown);
    for (const QString& box : std::as_const(boxes)) {
        QVERIFY2(box.startsWith(QLatin1String("database disk image is malformed")),
                 qPrintable(box));
        QVERIFY2(box.contains(QDir::toNativeSeparators(tableFile())), qPrintable(box));
    }

    boxes.clear();
    QCOMPARE(search(Qt::Key_F8, {QStringLiteral("ak"), QStringLiteral("zk")}),
             (QStringList{"Listelenen Kayıt  : 20", "Listelenen Kayıt  : 20"}));
    QVERIFY2(boxes.isEmpty(), qPrintable(boxes.join('\n')));
    QVERIFY(aboutOpens());
    windows->end();
    qInfo("a damaged page met by a search: %d error boxes, none when the list was drawn again",
          int(shown));
}

// Random bytes over random pages past the first, seeded: whatever the
// engine finds, every box names the file, and the windows keep working.
void DamagedTest::randomDamage() {
    constexpr int kRuns = 6;
    makeTable();
    QByteArray pristine;
    {
        QFile f(tableFile());
        QVERIFY(f.open(QIODevice::ReadOnly));
        pristine = f.readAll();
    }
    const int pages = int(pristine.size() / kPage);
    QRandomGenerator random(20240611u);
    int quiet = 0, atStart = 0, later = 0;
    for (int run = 0; run < kRuns; ++run) {
        {
            QFile f(tableFile());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(pristine);
        }
        for (int n = 0, count = 1 + int(random.bounded(3)); n < count; ++n)
            overwrite((1 + random.bounded(pages - 1)) * qint64(kPage) + random.bounded(kPage / 2),
                      randomBytes(random, kPage / 2));
        boxes.clear();
        auto windows = start();
        const qsizetype startBoxes = boxes.size();
        search(Qt::Key_F8, {QStringLiteral("mk"), QStringLiteral("*")});
        search(Qt::Key_F9, {QStringLiteral("ilk anlam"), QStringLiteral("ikinci")});
        jump(QStringLiteral("t"));
        const QString at = QStringLiteral("run %1: ").arg(run);
        for (const QString& box : std::as_const(boxes))
            QVERIFY2(box.contains(QDir::toNativeSeparators(tableFile())) ||
                         box.startsWith(QLatin1String("Table1: Cannot perform this operation on a "
                                                      "closed dataset")),
                     qPrintable(at + box));
        QVERIFY2(aboutOpens(), qPrintable(at + "the about window did not open"));
        windows->end();
        ++(boxes.isEmpty() ? quiet : startBoxes > 0 ? atStart : later);
    }
    qInfo("random damage: %d runs: %d met no damage, %d failed at start, %d at a search or jump",
          kRuns, quiet, atStart, later);
}

int main(int argc, char** argv) {
    app::Application application(argc, argv);
    DamagedTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_faults_damaged.moc"
