// What the pop-up shows for one text: the text as met, a line of its own
// when there is something to say about it, and the entries, best first.
#pragma once

#include <QList>
#include <QString>

namespace popup {

struct Row {
    QString headword;
    QString how; // how the entry was found, "ağacını → ağaç"; empty when exact
    QString meaning1, meaning2;
};

struct Page {
    QString input;
    QString message; // nothing found, or why the text was not looked up
    QList<Row> rows;
};

} // namespace popup
