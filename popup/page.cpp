#include "page.h"

namespace popup {
namespace {

QString howText(const lookup::Entry& entry) {
    switch (entry.how) {
    case lookup::How::Exact:
        return QString();
    case lookup::How::Form:
        return entry.found;
    case lookup::How::Ascii:
        return entry.found + QStringLiteral(", Türkçe harflerle");
    case lookup::How::Suggestion:
        return QStringLiteral("öneri");
    }
    return QString();
}

} // namespace

Page pageFor(const lookup::Result& result) {
    Page page;
    page.input = result.input;
    if (result.entries.isEmpty())
        page.message = QStringLiteral("“%1” sözlükte bulunamadı.").arg(result.input);
    else if (!result.foundSomething())
        page.message = QStringLiteral("“%1” bulunamadı. Yakın sözcükler:").arg(result.input);
    for (const lookup::Entry& entry : result.entries)
        page.rows << Row{entry.headword, howText(entry), entry.meaning1, entry.meaning2};
    return page;
}

} // namespace popup
