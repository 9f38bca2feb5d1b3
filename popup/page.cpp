/*
 * Turns a look-up's result into the pop-up's page: a message where one is needed, then a row for
 * each entry shown, with a note on how it matched.
 */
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

// The order of the tests matters: the count is told only when something was found, as with 35
// entries, "35 girişin ilk 20 tanesi gösteriliyor."
Page pageFor(const lookup::Result& result) {
    Page page;
    page.input = result.input;
    if (result.entries.isEmpty())
        page.message = QStringLiteral("“%1” sözlükte bulunamadı.").arg(result.input);
    else if (!result.foundSomething())
        page.message = QStringLiteral("“%1” bulunamadı. Yakın sözcükler:").arg(result.input);
    else if (result.entries.size() > kMostEntries)
        page.message = QStringLiteral("%1 girişin ilk %2 tanesi gösteriliyor.")
                           .arg(result.entries.size())
                           .arg(kMostEntries);
    // first() must not be asked for more than the list holds, hence qMin: 3 entries give 3 rows.
    for (const lookup::Entry& entry :
         result.entries.first(qMin(result.entries.size(), qsizetype(kMostEntries))))
        page.rows << Row{entry.headword, howText(entry), entry.meaning1, entry.meaning2};
    return page;
}

} // namespace popup
