#include "guard.h"

#include <QtGlobal>
#include <cstdio>

namespace kit {
namespace {

ErrorHandler& handler() {
    static ErrorHandler h;
    return h;
}

void show(const QString& message) {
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

} // namespace kit
