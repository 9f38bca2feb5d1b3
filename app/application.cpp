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

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        kit::reportCurrentException();
        return false;
    }
}

} // namespace app
