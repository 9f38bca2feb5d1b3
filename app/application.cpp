#include "application.h"

#include "errorbox.h"
#include "ui/kit/accessibility.h"
#include "ui/kit/guard.h"
#include "ui/kit/hints.h"

#include <QIcon>

namespace app {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    kit::installHints(*this);
    kit::installAccessibility();
    // The title is the application name and not a display name: a display
    // name would be added to every window's caption on some desktops.
    setApplicationName(QStringLiteral("Sarvelik"));
    setApplicationVersion(QStringLiteral(SARVELIK_VERSION));
    // Lets a desktop match the windows to the menu entry and its icon.
    setDesktopFileName(QStringLiteral(SARVELIK_APP_ID));
    QIcon icon;
    icon.addFile(QStringLiteral(":/pictures/sarvelik.png"));
    icon.addFile(QStringLiteral(":/pictures/sarvelik.ico"));
    setWindowIcon(icon);
    kit::setErrorHandler(showErrorBox);
}

void Application::followDesktopScale() {
    // Qt takes the factor from the desktop (Xft.dpi / 96 under X11, the
    // output's scale under Wayland, times QT_SCALE_FACTOR). Rounded, 1.25
    // would become 1 and leave the windows small, 1.5 would become 2 and
    // leave them large; passed through, every window is its layout times the
    // factor, and the screen's logical pixels per inch stay 96.
    setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::PassThrough);
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        kit::reportCurrentException();
        return false;
    }
}

} // namespace app
