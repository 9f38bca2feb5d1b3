// The application object: the program-wide settings, and the last stop for
// an error that got past every guard.
#pragma once

#include <QApplication>

namespace app {

class Application : public QApplication {
    Q_OBJECT
public:
    // Sets the title, the icon, hints and the error box, before any window
    // exists.
    Application(int& argc, char** argv);

    // The windows are drawn at the desktop's scale factor as it is, 1.25 as
    // 1.25; called before the application object exists.
    static void followDesktopScale();

    // Every handler runs inside a guard, so nothing should ever arrive here;
    // if something does, it is shown like any other error and the program
    // goes on with the next event.
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace app
