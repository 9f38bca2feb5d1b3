// sarvelik-capture: every window of the program as it is drawn, to compare
// one build's drawing with another's or to look at it on a denser screen.
//
//   sarvelik-capture OUTDIR [--hold SECONDS]
//
// Runs the program (app::run, on the word table in Data beside it) and
// writes, at the screen's device pixels, each window's client area as
// OUTDIR/<name>.png: the main window, the search window by word on "ağ" and
// by meaning on "ev", the word entry window and the about window. On an X
// server it also writes the whole screen with that window up as
// OUTDIR/<name>-screen.png, frames and all. The caret does not blink and the
// pointer is parked in the screen's corner, so two runs of one build give
// the same bytes. Prints each window's device pixel ratio and sizes. With
// --hold, each window stays up that long after "holding <name>" is printed,
// for a screenshot taken from outside.
#include "app/startup.h"
#include "ui/about/hakkinda_form.h"
#include "ui/entry/giris_form.h"
#include "ui/main/ana_form.h"
#include "ui/search/ara_form.h"

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QLineEdit>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cstdio>

namespace {

QString g_dir;
bool g_ok = true;
int g_holdMs = 0;

void save(kit::Form* form, const QString& name) {
    if (!QTest::qWaitForWindowExposed(form)) {
        std::fprintf(stderr, "sarvelik-capture: %s did not show\n", qPrintable(name));
        g_ok = false;
    }
    QTest::qWait(300); // painted, and framed by a window manager if there is one
    const QPixmap client = form->grab();
    const QString path = QDir(g_dir).filePath(name + QStringLiteral(".png"));
    if (!client.save(path)) {
        std::fprintf(stderr, "sarvelik-capture: cannot write %s\n", qPrintable(path));
        g_ok = false;
    }
    std::printf("%s: ratio %g, client %dx%d, device %dx%d\n", qPrintable(name),
                form->devicePixelRatioF(), form->width(), form->height(), client.width(),
                client.height());
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        form->screen()->grabWindow(0).save(
            QDir(g_dir).filePath(name + QStringLiteral("-screen.png")));
    if (g_holdMs > 0) {
        std::printf("holding %s\n", qPrintable(name));
        std::fflush(stdout);
        QTest::qWait(g_holdMs);
    }
}

// Shows a window modally, as the main window does, and captures it once it
// is up; prepare runs first, inside the modal showing.
void capture(kit::Form* form, const QString& name, const std::function<void()>& prepare = {}) {
    QTimer::singleShot(0, form, [form, name, prepare] {
        if (prepare)
            prepare();
        save(form, name);
        form->close();
    });
    form->showModal();
}

void search(int mode, const QString& text, const QString& name) {
    ara_form->setTag(mode);
    capture(ara_form, name,
            [text] { ara_form->findChild<QLineEdit*>(QStringLiteral("Edit1"))->setText(text); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && qstrcmp(argv[2], "--hold") == 0)
        g_holdMs = static_cast<int>(QByteArray(argv[3]).toDouble() * 1000);
    if (argc != 2 && g_holdMs <= 0) {
        std::fprintf(stderr, "usage: sarvelik-capture OUTDIR [--hold SECONDS]\n");
        return 2;
    }
    g_dir = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(g_dir)) {
        std::fprintf(stderr, "sarvelik-capture: cannot create %s\n", argv[1]);
        return 1;
    }
    const int code = app::run(argc, argv, [] {
        QApplication::setCursorFlashTime(0);
        QCursor::setPos(ana_form->screen(), 0, 0);
        save(ana_form, QStringLiteral("main"));
        search(0, QStringLiteral("ağ"), QStringLiteral("search-word"));
        search(1, QStringLiteral("ev"), QStringLiteral("search-meaning"));
        capture(giris_form, QStringLiteral("entry"));
        capture(hakkinda_form, QStringLiteral("about"));
        ana_form->close();
    });
    return code == 0 && g_ok ? 0 : 1;
}
