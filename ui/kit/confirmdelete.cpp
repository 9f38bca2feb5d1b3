#include "confirmdelete.h"

#include "framecentring.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace kit {

bool confirmDelete() {
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"),
                    QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Cancel);
    new FrameCentring(&box);
    QPointer<QWidget> active = QApplication::activeWindow();
    const bool ok = box.exec() == QMessageBox::Ok;
    // The window asked from goes on with the focus where it was; not every
    // window system hands the activation back to it by itself.
    if (active && active->isVisible() &&
        (QApplication::activeWindow() == nullptr || QApplication::activeWindow() == &box))
        active->activateWindow();
    return ok;
}

} // namespace kit
