// Keeps a box's whole frame, title bar included, in the middle of the screen
// while it is sized and shown. Left to itself the toolkit centres the client
// area and guesses the title bar's height. The frame is taken from a window
// of the program already shown until the box's own is known.
//
// Made with the box as its parent, before the box is shown; it goes with the
// box.
#pragma once

#include <QMargins>
#include <QObject>
#include <QSize>

class QWidget;

namespace kit {

class FrameCentring : public QObject {
public:
    explicit FrameCentring(QWidget* box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void place(QWidget* box);

    QMargins frame_;
    QSize placedSize_;
    QMargins placedFrame_{-1, -1, -1, -1};
};

} // namespace kit
