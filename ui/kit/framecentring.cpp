#include "framecentring.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace kit {

FrameCentring::FrameCentring(QWidget* box) : QObject(box) {
    if (QWidget* active = QApplication::activeWindow(); active && active->windowHandle())
        frame_ = active->windowHandle()->frameMargins();
    box->installEventFilter(this);
    place(box);
}

bool FrameCentring::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Resize || type == QEvent::Move || type == QEvent::Show) {
        auto* box = static_cast<QWidget*>(watched);
        if (box->isVisible() && box->windowHandle()) {
            if (const QMargins own = box->windowHandle()->frameMargins(); !own.isNull())
                frame_ = own;
        }
        place(box);
    }
    return false;
}

// Once for each size and frame, so that a window manager that keeps a
// window elsewhere is not argued with.
void FrameCentring::place(QWidget* box) {
    if (box->size() == placedSize_ && frame_ == placedFrame_)
        return;
    placedSize_ = box->size();
    placedFrame_ = frame_;
    const QWidget* active = QApplication::activeWindow();
    const QScreen* screen = active ? active->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QSize outer = box->size().grownBy(frame_);
    const QRect area = screen->geometry();
    const QPoint frameAt(area.x() + (area.width() - outer.width()) / 2,
                         area.y() + (area.height() - outer.height()) / 2);
    // Placed by its client area: a move() of a window not yet shown
    // places that too, whatever the frame.
    box->setGeometry(QRect(frameAt + QPoint(frame_.left(), frame_.top()), box->size()));
}

} // namespace kit
