#include "imagecontrol.h"

#include "guard.h"

#include <QFile>
#include <QHelpEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <stdexcept>

namespace kit {
namespace {
// How long a hint stays on screen.
constexpr int kHintShowMs = 2500;
} // namespace

ImageControl::ImageControl(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void ImageControl::setPicture(const QByteArray& jpeg) {
    QPixmap decoded;
    if (!decoded.loadFromData(jpeg, "JPEG"))
        throw std::runtime_error("Invalid picture data");
    data_ = jpeg;
    pixmap_ = decoded;
    update();
}

void ImageControl::assignPicture(const ImageControl& other) {
    // Both share the bytes until one changes them: a copy, as far as either
    // control can tell.
    data_ = other.data_;
    pixmap_ = other.pixmap_;
    update();
}

void ImageControl::setPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(qPrintable(QStringLiteral("Cannot open picture %1").arg(path)));
    file_ = path;
    setPicture(file.readAll());
}

void ImageControl::setHint(const QString& hint) {
    hint_ = hint;
    setAccessibleName(hint);
}

bool ImageControl::actsAsButton() const {
    return isSignalConnected(QMetaMethod::fromSignal(&ImageControl::clicked));
}

void ImageControl::click() {
    guard([this] { emit clicked(); });
}

void ImageControl::paintEvent(QPaintEvent*) {
    if (pixmap_.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, pixmap_);
}

void ImageControl::mouseMoveEvent(QMouseEvent* event) {
    guard([this] { emit mouseMoved(); });
    event->accept();
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        pressed_ = true;
    event->accept();
}

void ImageControl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const bool over = pressed_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (over)
        click();
    event->accept();
}

// The second press of a double click makes no click of its own.
void ImageControl::mouseDoubleClickEvent(QMouseEvent* event) {
    pressed_ = false;
    event->accept();
}

bool ImageControl::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (hint_.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // Hidden again once the pointer leaves this control.
            QToolTip::showText(help->globalPos(), hint_, this, rect(), kHintShowMs);
        }
        return true;
    }
    return QWidget::event(event);
}

} // namespace kit
