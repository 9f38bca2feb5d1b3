#include "hints.h"

#include <QApplication>
#include <QEvent>
#include <QToolTip>
#include <QWidget>

namespace kit {
namespace {

class HintKeyFilter : public QObject {
public:
    using QObject::QObject;

protected:
    // The toolkit leaves a hint up at a key press; closing its window takes
    // it away at once (hideText() would fade it out).
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && QToolTip::isVisible()) {
            const auto windows = QApplication::topLevelWidgets();
            for (QWidget* window : windows) {
                if (window->windowType() == Qt::ToolTip && window->isVisible())
                    window->close();
            }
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
    app.installEventFilter(new HintKeyFilter(&app));
}

} // namespace kit
