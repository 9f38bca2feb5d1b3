// The guard around every event handler: an error that escapes a handler ends
// that handler, is shown in the error box, and the program goes on.
//
// Handlers of the windows never catch; every place where the toolkit layer
// calls into them goes through guard(). Qt itself is not built to let
// exceptions pass through its frames, so nothing may escape a guard.
#pragma once

#include <QObject>
#include <QString>
#include <exception>
#include <functional>

namespace kit {

// The silent kind of error: it ends the handler and shows nothing.
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Shows an error. The frame installs the error box; until then (and in tests
// that install nothing) errors are printed on standard error.
using ErrorHandler = std::function<void(const QString& message)>;
void setErrorHandler(ErrorHandler handler);

// Reports the exception being handled; call only from a catch block.
void reportCurrentException();

// Reports an error met outside any handler while the program reads for the
// user's sake: drawing a list, or answering an assistive tool, which reads
// a list row by row, each row a request of its own. A user action (a key
// pressed, a click or a turn of the wheel given to the program while no
// error box shows) brings at most one box this way: none while a box shows,
// and none when the action has shown one already, here or in a handler.
void reportOncePerAction(const std::exception_ptr& error);

// Runs f, reporting anything it throws.
template <class F> void guard(F&& f) noexcept {
    try {
        f();
    } catch (...) {
        reportCurrentException();
    }
}

// Binds a handler without arguments to a signal, inside the guard:
//   kit::bind(Image4, &ImageControl::clicked, this, &Tana_form::Image4Click);
template <class Sender, class Signal, class Receiver>
QMetaObject::Connection bind(Sender* sender, Signal signal, Receiver* receiver,
                             void (Receiver::*handler)()) {
    return QObject::connect(sender, signal, receiver,
                            [receiver, handler] { guard([&] { (receiver->*handler)(); }); });
}

} // namespace kit
