#include "guard.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QScopeGuard>
#include <QtGlobal>
#include <cstdio>

namespace kit {
namespace {

ErrorHandler& handler() {
    static ErrorHandler h;
    return h;
}

// The user's actions, counted as the program is given them.
quint64 g_action = 1;
quint64 g_shownIn = 0; // the action whose error box was shown last
int g_showing = 0;     // error boxes up now

class ActionCounter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ShortcutOverride: // a key a shortcut takes comes as no KeyPress
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            // What the user does in an error box belongs to the action
            // that brought it. One key or click passed on to the window, to
            // a parent or to a shortcut counts more than once: an action
            // too many, never too few.
            if (g_showing == 0)
                ++g_action;
            break;
        default:
            break;
        }
        return false;
    }
};

// Counting starts with the first error shown: before it, no action has a
// box to be kept from showing another.
void countActions() {
    static QPointer<ActionCounter> counter;
    if (!counter && QCoreApplication::instance()) {
        counter = new ActionCounter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(counter);
    }
}

void show(const QString& message) {
    countActions();
    g_shownIn = g_action;
    ++g_showing;
    const auto shown = qScopeGuard([] { --g_showing; });
    if (handler())
        handler()(message);
    else
        std::fprintf(stderr, "%s\n", qUtf8Printable(message));
}

} // namespace

void setErrorHandler(ErrorHandler h) {
    handler() = std::move(h);
}

void reportCurrentException() {
    try {
        throw;
    } catch (const Abort&) {
        // silent by design
    } catch (const std::exception& e) {
        show(QString::fromUtf8(e.what()));
    } catch (...) {
        show(QStringLiteral("Unknown error"));
    }
}

void reportOncePerAction(const std::exception_ptr& error) {
    if (g_showing > 0 || g_shownIn == g_action)
        return;
    guard([&error] { std::rethrow_exception(error); });
}

} // namespace kit
