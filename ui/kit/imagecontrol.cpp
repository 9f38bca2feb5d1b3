#include "imagecontrol.h"

#include "guard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <map>
#include <stdexcept>

namespace kit {
namespace {
// How long a hint stays on screen.
constexpr int kHintShowMs = 2500;
} // namespace

struct ImageControl::Denser {
    QString file;
    bool listed = false;
    std::map<qreal, QString> files; // by device pixels to the window's pixel
    std::map<qreal, QPixmap> decoded;
};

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
    denser_.reset();
    update();
}

void ImageControl::assignPicture(const ImageControl& other) {
    // Both share the bytes until one changes them: a copy, as far as either
    // control can tell.
    data_ = other.data_;
    pixmap_ = other.pixmap_;
    denser_ = other.denser_;
    update();
}

void ImageControl::setPictureFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(qPrintable(QStringLiteral("Cannot open picture %1").arg(path)));
    file_ = path;
    setPicture(file.readAll());
    denser_ = std::make_shared<Denser>();
    denser_->file = path;
}

const QPixmap& ImageControl::pictureFor(qreal ratio) {
    if (!denser_ || qFuzzyCompare(ratio, qreal(1)))
        return pixmap_;
    Denser& d = *denser_;
    if (!d.listed) {
        d.listed = true;
        const QFileInfo info(d.file);
        const QString base = info.completeBaseName() + QLatin1Char('@');
        const QString tail = QStringLiteral("x.") + info.suffix();
        const auto names = info.dir().entryList({base + QLatin1Char('*') + tail}, QDir::Files);
        for (const QString& name : names) {
            bool ok = false;
            const qreal scale =
                name.mid(base.size(), name.size() - base.size() - tail.size()).toDouble(&ok);
            if (ok && scale > 1)
                d.files.emplace(scale, info.dir().filePath(name));
        }
    }
    if (d.files.empty())
        return pixmap_;
    // The least dense drawing that has a device pixel for each of the
    // screen's, else the densest there is.
    auto it = d.files.lower_bound(ratio - 0.01);
    if (it == d.files.end())
        it = std::prev(it);
    auto& pixmap = d.decoded[it->first];
    if (pixmap.isNull()) {
        QPixmap denser;
        if (!denser.load(it->second, "JPEG"))
            return pixmap_; // a picture is still shown, if less sharp
        denser.setDevicePixelRatio(it->first);
        pixmap = denser;
    }
    return pixmap;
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
    const QPixmap& picture = pictureFor(devicePixelRatioF());
    if (!qFuzzyCompare(picture.devicePixelRatio(), devicePixelRatioF()))
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, picture);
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
