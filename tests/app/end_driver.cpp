// The program itself, with a change made in the word entry window while it
// is shown, for the test of the signals that end it. "headword" empties the
// current headword in the grid's cell editor (a post the store refuses);
// anything else types into the first meaning. Prints "ready" once the change
// is made, still unposted.
#include "app/startup.h"
#include "ui/entry/giris_form.h"
#include "ui/kit/dbgrid.h"
#include "ui/kit/dbmemo.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>
#include <cstdio>

namespace {

void press(QWidget* widget, Qt::Key key, const QString& text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &up);
}

} // namespace

int main(int argc, char** argv) {
    const bool headword = argc > 1 && qstrcmp(argv[1], "headword") == 0;
    return app::run(argc, argv, [headword] {
        QTimer::singleShot(0, [headword] {
            if (headword) {
                auto* grid = giris_form->findChild<kit::DBGrid*>("DBGrid1");
                press(grid, Qt::Key_F2);
                press(grid->cellEditor(), Qt::Key_Backspace);
            } else {
                auto* memo = giris_form->findChild<kit::DBMemo*>("DBMemo1");
                memo->setFocus();
                press(memo, Qt::Key_unknown, QStringLiteral("ş"));
            }
            std::printf("ready\n");
            std::fflush(stdout);
        });
        // As Ctrl+J does: the change is held while the window is shown.
        giris_form->showModal();
    });
}
