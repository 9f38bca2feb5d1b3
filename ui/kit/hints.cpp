#include "hints.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>
#include <QWindow>

namespace kit {
namespace {

// Closing the hint's window takes it away at once; hideText() and the
// toolkit's own hiding at a pointer move wait about 0.3 s first.
void hideHintNow() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* window : windows) {
        if (window->windowType() == Qt::ToolTip && window->isVisible())
            window->close();
    }
}

bool hasHint(const QWidget* widget) {
    for (; widget; widget = widget->isWindow() ? nullptr : widget->parentWidget()) {
        if (!widget->toolTip().isEmpty() || !widget->property("Hint").toString().isEmpty())
            return true;
    }
    return false;
}

const QWidget* widgetAt(const QWindow* window, QPoint pos) {
    const auto windows = QApplication::topLevelWidgets();
    for (const QWidget* top : windows) {
        if (top->windowHandle() == window) {
            const QWidget* child = top->childAt(pos);
            return child ? child : top;
        }
    }
    return nullptr;
}

class HintFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // The toolkit leaves a hint up at a key press, and takes it away late
    // when the pointer moves onto something without a hint.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type != QEvent::KeyPress && type != QEvent::MouseMove) || !QToolTip::isVisible())
            return false;
        if (type == QEvent::KeyPress) {
            hideHintNow();
        } else if (watched->isWindowType()) {
            // Every move reaches the window, whether or not the control under
            // the pointer follows moves.
            const QWidget* under = widgetAt(static_cast<QWindow*>(watched),
                                            static_cast<QMouseEvent*>(event)->position().toPoint());
            if (under && under->window()->windowType() != Qt::ToolTip && !hasHint(under))
                hideHintNow();
        }
        return false;
    }
};

} // namespace

int HintStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
    switch (hint) {
    // Asked at every pointer move: the short pause only while a hint is
    // actually on screen, so that crossing a control without a hint (the
    // background) makes the next one wait the full pause again.
    case SH_ToolTip_WakeUpDelay:
        return QToolTip::isVisible() ? kHintShortPauseMs : kHintPauseMs;
    // The toolkit's own "recently shown" window would also shorten the pause
    // after a hint was hidden; the wake-up delay above covers the case.
    case SH_ToolTip_FallAsleepDelay:
        return 0;
    default:
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
}

void installHints(QApplication& app) {
    QApplication::setStyle(new HintStyle);
    app.installEventFilter(new HintFilter(&app));
}

} // namespace kit
