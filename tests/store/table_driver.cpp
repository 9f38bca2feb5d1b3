// Another program on the word table, for the tests of record locks: the
// entry view (store::Table) of DIR driven line by line from standard input,
// one answer line each on standard output.
//
//   table_driver DIR
//
//   open | close | edit | post | cancel | remove | refresh | quit
//   locate WORD            jumps to WORD
//   set FIELD TEXT         sets a field of the record being edited
//   get FIELD              answers "ok TEXT"
//   shell SQL              runs SQL on a bare connection of its own, as the
//                          stock sqlite3 shell would, ignoring the locks
//
// Answers: "ok", "ok TEXT", or the kind of the refusal and its message on
// one line ("locked: ...", "conflict: ...", "busy: ...", "error: ...").
#include "store/dataset.h"
#include "store/error.h"
#include "store/schema.h"
#include "support/rawdb.h"

#include <QCoreApplication>
#include <QDir>
#include <QTextStream>
#include <memory>

namespace {

QString kindOf(const store::Error& e) {
    if (dynamic_cast<const store::LockError*>(&e))
        return QStringLiteral("locked");
    if (dynamic_cast<const store::ConflictError*>(&e))
        return QStringLiteral("conflict");
    if (dynamic_cast<const store::BusyError*>(&e))
        return QStringLiteral("busy");
    return QStringLiteral("error");
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2)
        return 2;
    const QString dir = app.arguments().at(1);
    store::Table table(QStringLiteral("Table1"));
    table.setDatabaseName(dir);

    QTextStream in(stdin), out(stdout);
    QString line;
    while (in.readLineInto(&line)) {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        QString answer = QStringLiteral("ok");
        try {
            if (command == QLatin1String("open"))
                table.open();
            else if (command == QLatin1String("close"))
                table.close();
            else if (command == QLatin1String("edit"))
                table.edit();
            else if (command == QLatin1String("post"))
                table.post();
            else if (command == QLatin1String("cancel"))
                table.cancel();
            else if (command == QLatin1String("remove"))
                table.remove();
            else if (command == QLatin1String("refresh"))
                table.refresh();
            else if (command == QLatin1String("locate"))
                answer = table.locate(QStringLiteral("Kelime"), rest)
                             ? QStringLiteral("ok")
                             : QStringLiteral("error: not found");
            else if (command == QLatin1String("set"))
                table.setFieldText(rest.section(QLatin1Char(' '), 0, 0),
                                   rest.section(QLatin1Char(' '), 1));
            else if (command == QLatin1String("get"))
                answer = QStringLiteral("ok ") + table.fieldText(rest);
            else if (command == QLatin1String("shell"))
                answer = support::RawDb(QDir(dir).filePath(QLatin1String(store::kTableFile)))
                             .exec(rest)
                             .prepend(QStringLiteral("error: "));
            else if (command == QLatin1String("quit"))
                return 0;
            else
                answer = QStringLiteral("error: unknown command");
        } catch (const store::Error& e) {
            answer = kindOf(e) + QStringLiteral(": ") + e.message();
        }
        if (answer == QLatin1String("error: "))
            answer = QStringLiteral("ok");
        out << answer.replace(QLatin1Char('\n'), QStringLiteral(" | ")) << Qt::endl;
    }
    return 0;
}
