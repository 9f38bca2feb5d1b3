// A small real word table for the data-bound control and search window
// tests, made through the engine with the store's own schema.
#pragma once

#include "store/schema.h"

#include <QApplication>
#include <QDir>
#include <QList>
#include <QString>
#include <QTest>
#include <sqlite3.h>

namespace datafix {

struct Word {
    QString kelime;
    QString anlam1;
    QString anlam2;
};

inline QString tableFile(const QString& dir) {
    return dir + QLatin1Char('/') + QLatin1String(store::kTableFile);
}

// Makes dir (if needed) and dir/lekvor_tablo.DB holding the words.
inline void makeTable(const QString& dir, const QList<Word>& words) {
    QDir().mkpath(dir);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(tableFile(dir).toUtf8().constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
        qFatal("cannot make %s", qPrintable(tableFile(dir)));
    store::createWordTable(db);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO lekvor_tablo (Kelime, Anlam1, Anlam2) VALUES (?,?,?)", -1,
                       &st, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    for (const Word& w : words) {
        const QByteArray k = w.kelime.toUtf8(), a1 = w.anlam1.toUtf8(), a2 = w.anlam2.toUtf8();
        sqlite3_bind_text(st, 1, k.constData(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, a1.constData(), int(a1.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 3, a2.constData(), int(a2.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(st) != SQLITE_DONE)
            qFatal("insert: %s", sqlite3_errmsg(db));
        sqlite3_reset(st);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(st);
    sqlite3_close_v2(db);
}

// The words "w000", "w001", ... with meanings, for lists longer than a
// screenful.
inline QList<Word> numberedWords(int count) {
    QList<Word> out;
    for (int i = 0; i < count; ++i) {
        const QString k = QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
        out.append({k, k + QStringLiteral(" bir"), k + QStringLiteral(" iki")});
    }
    return out;
}

// Shows a window and waits until it is the active one. The headless
// platform keeps a hidden window as its focus window and would not activate
// it again, so another window takes the focus first.
inline bool activate(QWidget* window) {
    static QWidget* other = [] {
        auto* w = new QWidget;
        w->setGeometry(0, 0, 10, 10);
        return w;
    }();
    other->show();
    other->activateWindow();
    if (!QTest::qWaitFor([] { return QApplication::activeWindow() == other; }))
        return false;
    other->hide();
    window->show();
    window->activateWindow();
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

} // namespace datafix
