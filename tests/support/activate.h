// Bringing a test's window to the front on the headless platform.
#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

namespace support {

// Shows a window and waits until it is the active one. The headless
// platform keeps a hidden window as its focus window and would not activate
// it again, so another window takes the focus first.
inline bool activate(QWidget* window) {
    static QWidget* other = [] {
        auto* w = new QWidget;
        w->setGeometry(0, 0, 10, 10);
        return w;
    }();
    other->show();
    other->activateWindow();
    if (!QTest::qWaitFor([] { return QApplication::activeWindow() == other; }))
        return false;
    other->hide();
    window->show();
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

} // namespace support
