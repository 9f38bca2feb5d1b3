// A test-only probe loaded into the installed program with LD_PRELOAD. The
// program has no command line, so the install test drives the real
// executable from inside: once the main window shows, the probe opens the
// search window by word (F8) and by meaning (F9) and types into it, opens the
// word entry window (Ctrl+J), jumps to a word and tries to change its first
// meaning, then closes the program. It uses only Qt and the windows' object
// names, so it links nothing of the program's own.
//
// Set by the caller:
//   SARVELIK_PROBE_PREFIX    typed in the search by word
//   SARVELIK_PROBE_MEANING   typed in the search by meaning
//   SARVELIK_PROBE_WORD      the word the entry window jumps to
//   SARVELIK_PROBE_TEXT      added to the end of that word's first meaning
//   SARVELIK_PROBE_EXPECT    "write": the change must be posted;
//                            "refuse": the table is read-only for this user;
//                            "hold": the change is typed and not posted, and
//                            the program waits, holding the word's lock,
//                            until it is killed (after "probe: holding the
//                            word", at most a minute);
//                            "locked": another program holds the word's
//                            lock, so the first key is refused
//   SARVELIK_PROBE_HOLD      for a screenshot: seconds to keep the search by
//                            word on screen after "probe: holding"; the run
//                            then ends without opening the entry window
// Prints "probe: ..." lines; "probe: FAIL ..." for each failed check and
// "probe: done" at the end of a run that got through.
#include <QAbstractItemView>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cstdio>
#include <cstdlib>

namespace {

QStringList g_boxes; // texts of the error boxes seen and answered
int g_failures = 0;

void say(const QString& text) {
    std::printf("probe: %s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

void fail(const QString& text) {
    ++g_failures;
    say(QStringLiteral("FAIL ") + text);
}

void check(bool ok, const QString& what) {
    if (!ok)
        fail(what);
}

QString env(const char* name) {
    return qEnvironmentVariable(name);
}

QWidget* window(const char* name) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QLatin1String(name))
            return w;
    }
    return nullptr;
}

template <class T> T* child(QWidget* w, const char* name) {
    return w ? w->findChild<T*>(QLatin1String(name)) : nullptr;
}

bool waitFor(const std::function<bool()>& condition, const QString& what) {
    if (QTest::qWaitFor(condition, 10000))
        return true;
    fail(QStringLiteral("timed out waiting for ") + what);
    return false;
}

// Letter by letter, as a keyboard sends Turkish letters too.
void type(QWidget* to, const QString& text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Click, to, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QCoreApplication::processEvents();
    }
}

// The error boxes are answered as they come, wherever a nested loop runs.
void watchErrorBoxes() {
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        g_boxes << box->text();
        say(QStringLiteral("error box: ") +
            QString(box->text()).replace(QLatin1Char('\n'), QStringLiteral(" / ")));
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    timer->start(50);
}

// Keys reach a window's shortcuts only while it is the active one. Some
// platforms (offscreen among them) leave it to the program to ask.
void activate(QWidget* w) {
    if (QApplication::activeWindow() == w)
        return;
    w->activateWindow();
    if (QTest::qWaitFor([w] { return QApplication::activeWindow() == w; }, 2000))
        return;
    // A window that was active once is made so again after another one.
    QWidget other;
    other.setGeometry(0, 0, 10, 10);
    other.show();
    other.activateWindow();
    waitFor([&] { return QApplication::activeWindow() == &other; }, QStringLiteral("a window"));
    other.hide();
    w->activateWindow();
    waitFor([w] { return QApplication::activeWindow() == w; }, QStringLiteral("the main window"));
}

// Presses the key that shows the modal window `name` in the main window; act
// runs once it shows, and Escape closes it.
void inModal(QWidget* main, Qt::Key key, Qt::KeyboardModifiers mods, const char* name,
             const std::function<void(QWidget*)>& act) {
    activate(main);
    // Queued only now: waiting for the activation runs timers too.
    QTimer::singleShot(0, qApp, [name, act] {
        QWidget* w = nullptr;
        if (!waitFor([&] { return (w = window(name)) && w->isVisible(); }, QLatin1String(name)))
            return;
        act(w);
        // To the focused control, as a keyboard sends it. The window hides
        // once this returns to its loop; should it not, the watchdog ends
        // the run.
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Escape);
    });
    QTest::keyClick(main, key, mods);
    QWidget* w = window(name);
    check(w && !w->isVisible(), QStringLiteral("%1 is still shown").arg(QLatin1String(name)));
}

QStringList listed(QAbstractItemView* grid) {
    QStringList out;
    const QAbstractItemModel* m = grid->model();
    for (int r = 0; m && r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString();
    return out;
}

QString status(QWidget* form) {
    auto* bar = child<QStatusBar>(form, "StatusBar1");
    const QList<QLabel*> panels = bar ? bar->findChildren<QLabel*>() : QList<QLabel*>();
    return panels.isEmpty() ? QString() : panels.first()->text();
}

void search(QWidget* form, const QString& mode, const QString& text) {
    auto* edit = child<QLineEdit>(form, "Edit1");
    auto* grid = child<QAbstractItemView>(form, "DBGrid2");
    auto* label = child<QLabel>(form, "Label2");
    if (!edit || !grid || !label)
        return fail(QStringLiteral("the search window lacks Edit1, DBGrid2 or Label2"));
    say(QStringLiteral("%1 search: %2").arg(mode, label->text()));
    edit->setFocus();
    edit->selectAll();
    type(edit, text);
    QStringList words;
    waitFor(
        [&] {
            words = listed(grid);
            return status(form) == QStringLiteral("Listelenen Kayıt  : %1").arg(words.size());
        },
        QStringLiteral("the count of listed words"));
    check(!words.isEmpty(), QStringLiteral("%1 search for \"%2\" found nothing").arg(mode, text));
    for (const QString& w : std::as_const(words))
        say(QStringLiteral("%1-hit: %2").arg(mode, w));
    if (const int hold = env("SARVELIK_PROBE_HOLD").toInt(); hold > 0) {
        say(QStringLiteral("holding"));
        QTest::qWait(hold * 1000);
    }
    if (!words.isEmpty()) {
        auto* memo1 = child<QPlainTextEdit>(form, "DBMemo1");
        auto* memo2 = child<QPlainTextEdit>(form, "DBMemo2");
        const QString shown = memo1 && memo2 ? memo1->toPlainText() + memo2->toPlainText() : "";
        if (mode == QLatin1String("meaning"))
            check(shown.contains(text, Qt::CaseInsensitive),
                  QStringLiteral("the meanings of the first word do not hold \"%1\"").arg(text));
        else
            check(!shown.isEmpty(), QStringLiteral("the first word shows no meaning"));
    }
}

void entry(QWidget* form) {
    const QString word = env("SARVELIK_PROBE_WORD");
    const QString added = env("SARVELIK_PROBE_TEXT");
    const QString expect = env("SARVELIK_PROBE_EXPECT");
    const bool mayWrite = expect == QLatin1String("write");
    auto* jump = child<QLineEdit>(form, "Edit1");
    auto* go = child<QPushButton>(form, "Button2");
    auto* grid = child<QAbstractItemView>(form, "DBGrid1");
    auto* memo = child<QPlainTextEdit>(form, "DBMemo1");
    auto* post = child<QToolButton>(form, "Post");
    auto* edit = child<QToolButton>(form, "Edit");
    if (!jump || !go || !grid || !memo || !post || !edit)
        return fail(QStringLiteral("the entry window lacks one of its controls"));

    jump->setFocus();
    jump->setText(word);
    QTest::mouseClick(go, Qt::LeftButton);
    const QModelIndex current = grid->currentIndex();
    check(
        current.data().toString() == word,
        QStringLiteral("the jump to \"%1\" stands on \"%2\"").arg(word, current.data().toString()));
    const QString before = memo->toPlainText();
    say(QStringLiteral("entry: %1 rows, on %2")
            .arg(grid->model()->rowCount())
            .arg(current.data().toString()));

    // As a user would: the caret at the end of the first meaning, typing.
    memo->setFocus();
    QTest::keyClick(memo, Qt::Key_End, Qt::ControlModifier);
    const int boxesBefore = int(g_boxes.size());
    if (expect == QLatin1String("locked")) {
        type(memo, added.left(1));
        waitFor([&] { return g_boxes.size() > boxesBefore; }, QStringLiteral("the lock's box"));
        if (g_boxes.size() > boxesBefore)
            say(QStringLiteral("entry: locked: ") +
                g_boxes.last().section(QLatin1Char('\n'), 0, 0));
        check(memo->toPlainText() == before, QStringLiteral("a locked word took the typing"));
        check(!post->isEnabled(), QStringLiteral("a locked word went into editing"));
        return;
    }
    type(memo, added);
    if (expect == QLatin1String("hold")) {
        check(memo->toPlainText() == before + added,
              QStringLiteral("the typed text is not in the box"));
        say(QStringLiteral("entry: holding the word, process %1")
                .arg(QCoreApplication::applicationPid()));
        for (;;)
            QTest::qWait(1000);
    }
    if (mayWrite) {
        check(memo->toPlainText() == before + added,
              QStringLiteral("the typed text is not in the box"));
        check(post->isEnabled(), QStringLiteral("Post is disabled for a member of the group"));
        QTest::mouseClick(post, Qt::LeftButton);
        QTest::qWait(200);
        check(g_boxes.size() == boxesBefore,
              QStringLiteral("the post was refused: ") + g_boxes.value(g_boxes.size() - 1));
        check(!post->isEnabled(), QStringLiteral("the record is still being edited after Post"));
        say(QStringLiteral("entry: posted \"%1\"").arg(memo->toPlainText()));
        return;
    }

    // Read-only: the window takes no change at all, and says so when a
    // write is asked of the view; Edit is pressed as if it were enabled.
    check(memo->toPlainText() == before, QStringLiteral("a read-only box took the typing"));
    check(!post->isEnabled() && !edit->isEnabled(),
          QStringLiteral("Post or Edit is enabled on a read-only table"));
    edit->setEnabled(true);
    QTest::mouseClick(edit, Qt::LeftButton);
    waitFor([&] { return g_boxes.size() > boxesBefore; },
            QStringLiteral("the read-only error box"));
    if (g_boxes.size() > boxesBefore)
        say(QStringLiteral("entry: refused: ") + g_boxes.last());
    check(memo->toPlainText() == before,
          QStringLiteral("the meaning changed on a read-only table"));
}

void run() {
    QWidget* main = window("ana_form");
    say(QStringLiteral("started %1 %2 from %3")
            .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                 QCoreApplication::applicationFilePath()));
    check(g_boxes.isEmpty(), QStringLiteral("error boxes at start-up"));
    inModal(main, Qt::Key_F8, Qt::NoModifier, "ara_form",
            [](QWidget* w) { search(w, QStringLiteral("word"), env("SARVELIK_PROBE_PREFIX")); });
    if (env("SARVELIK_PROBE_HOLD").toInt() == 0) {
        inModal(main, Qt::Key_F9, Qt::NoModifier, "ara_form", [](QWidget* w) {
            search(w, QStringLiteral("meaning"), env("SARVELIK_PROBE_MEANING"));
        });
        inModal(main, Qt::Key_J, Qt::ControlModifier, "giris_form", entry);
    }
    say(g_failures == 0 ? QStringLiteral("done") : QStringLiteral("finished with failures"));
    main->close();
}

void start() {
    watchErrorBoxes();
    // The windows are built before the event loop runs; wait for the main
    // window, and end a run that hangs.
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll] {
        QWidget* main = window("ana_form");
        if (main && main->isVisible() && !QApplication::activeModalWidget()) {
            poll->stop();
            run();
        }
    });
    poll->start(100);
    QTimer::singleShot(60000, qApp, [] {
        say(QStringLiteral("FAIL the run took over a minute"));
        std::_Exit(3);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(start)
