// The image control: holds one picture as its complete JPEG data and draws it
// at its own pixel size from the top-left corner, clipped to the control and
// never stretched or centred; where the picture is smaller, what lies beneath
// shows through. A control with a click handler acts as a picture button.
//
// Sizes are the window's pixels. On a scaled desktop a picture file's denser
// drawings beside it (ka1@2x.jpg beside ka1.jpg: the same picture with two
// device pixels to each of its pixels) are drawn instead, the nearest one at
// or above the screen's device pixel ratio, so the picture stays sharp and
// covers the same part of the window. They are read only when a screen
// first needs one.
//
// Pointer moves reach the control under the pointer; while a mouse button is
// held they go to the control it was pressed on (the toolkit's mouse
// capture). A click is a left press and release over the same control.
#pragma once

#include <QByteArray>
#include <QPixmap>
#include <QWidget>
#include <memory>

namespace kit {

class ImageControl : public QWidget {
    Q_OBJECT
    // A picture file or resource, for the description (":/pictures/ka1.jpg").
    Q_PROPERTY(QString PictureFile READ pictureFile WRITE setPictureFile)
    // The general-purpose integer of the control.
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    // Shown as a hint after the pointer rests, and read out as the control's
    // accessible name.
    Q_PROPERTY(QString Hint READ hint WRITE setHint)

public:
    explicit ImageControl(QWidget* parent = nullptr);

    // Replaces the picture; throws std::runtime_error if the data is not a
    // picture the program can decode.
    void setPicture(const QByteArray& jpeg);
    // Gives this control its own copy of another control's picture.
    void assignPicture(const ImageControl& other);
    const QByteArray& pictureData() const { return data_; }
    QSize pictureSize() const { return pixmap_.size(); }

    QString pictureFile() const { return file_; }
    void setPictureFile(const QString& path);

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }

    QString hint() const { return hint_; }
    void setHint(const QString& hint);

    // A control with a click handler is a picture button.
    bool actsAsButton() const;
    // Runs the click handler, inside the guard, as a click would.
    void click();

signals:
    void clicked();
    void mouseMoved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Denser;
    // The picture to draw at a device pixel ratio, its own ratio set.
    const QPixmap& pictureFor(qreal ratio);

    QByteArray data_;
    QPixmap pixmap_;
    // The denser drawings of the picture file, shared with the controls given
    // a copy of this picture; null for a picture not read from a file.
    std::shared_ptr<Denser> denser_;
    QString file_;
    QString hint_;
    int tag_ = 0;
    bool pressed_ = false;
};

} // namespace kit
