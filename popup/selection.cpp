#include "selection.h"

#include <QGuiApplication>
#include <QMimeData>

namespace popup {

Taken takeFrom(QClipboard::Mode mode) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(mode);
    if (!data || data->formats().isEmpty())
        return {};
    // The bytes as given, where the owner offers UTF-8, so that text that
    // is not UTF-8 is told apart from text with replacement characters.
    static const QString utf8 = QStringLiteral("text/plain;charset=utf-8");
    if (data->hasFormat(utf8))
        return takeUtf8(data->data(utf8));
    if (data->hasText())
        return checkText(data->text());
    return {QString(), QStringLiteral("Seçili olan bir yazı değil.")};
}

Taken takeSelection() {
    if (QGuiApplication::clipboard()->supportsSelection()) {
        Taken primary = takeFrom(QClipboard::Selection);
        if (!primary.text.isEmpty() || !primary.problem.isEmpty())
            return primary;
    }
    return takeFrom(QClipboard::Clipboard);
}

} // namespace popup
