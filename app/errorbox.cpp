#include "errorbox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace app {

QString errorBoxText(const QString& message) {
    if (!message.isEmpty() && message.back() > QLatin1Char('.'))
        return message + QLatin1Char('.');
    return message;
}

void showErrorBox(const QString& message) {
    QPointer<QWidget> active = QApplication::activeWindow();
    QMessageBox box(QMessageBox::Critical, QApplication::applicationDisplayName(),
                    errorBoxText(message), QMessageBox::Ok);
    box.setWindowModality(Qt::ApplicationModal);
    box.exec();
    // The window the error came from goes on where it was, as after a modal
    // showing; not every window system hands the activation back by itself.
    if (active && active->isVisible() &&
        (QApplication::activeWindow() == nullptr || QApplication::activeWindow() == &box))
        active->activateWindow();
}

} // namespace app
