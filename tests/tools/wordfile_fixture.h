// Helpers shared by the data command's tests: files and word tables looked at
// the way any other program would, without our code.
#pragma once

#include "support/rawdb.h"

#include <QFile>
#include <QStringList>
#include <QtTest>

namespace fixture {

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void execSql(const QString& path, const QString& sql) {
    const support::RawDb db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, 0);
    QCOMPARE(db.error(), QString());
    const QString message = db.exec(sql);
    QVERIFY2(message.isEmpty(), qPrintable(message));
}

// The table's rows in storage order, fields joined by '|'.
inline QStringList storedRows(const QString& path) {
    const support::RawDb db(path, SQLITE_OPEN_READONLY, 0);
    const QStringList rows =
        db.rows(QStringLiteral("SELECT Kelime, Anlam1, Anlam2 FROM lekvor_tablo ORDER BY rowid"));
    return rows.value(0).startsWith(QLatin1String("error: ")) ? QStringList() : rows;
}

} // namespace fixture
