#include "realwords.h"

#include <QFile>
#include <QFileInfo>
#include <zlib.h>

namespace bench {

std::vector<std::string> readHunspellWords(const QString& dicPath) {
    std::vector<std::string> words;
    QFile file(dicPath);
    if (!file.open(QIODevice::ReadOnly))
        return words;
    file.readLine(); // the count
    while (!file.atEnd()) {
        QByteArray line = file.readLine().trimmed();
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0)
            line.truncate(slash);
        if (!line.isEmpty())
            words.emplace_back(line.constData(), size_t(line.size()));
    }
    return words;
}

namespace {

// dictd writes offsets and lengths in its own base 64.
qint64 dictdNumber(QByteArrayView text) {
    static const QByteArray digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    qint64 n = 0;
    for (const char c : text) {
        const qsizetype d = digits.indexOf(c);
        if (d < 0)
            return -1;
        n = n * 64 + d;
    }
    return n;
}

// The whole text of a .dict.dz (gzip with random-access data in its header,
// which zlib reads as plain gzip) or of a .dict.
QByteArray readDictText(const QString& prefix) {
    const QString plain = prefix + QStringLiteral(".dict");
    if (QFileInfo::exists(plain)) {
        QFile file(plain);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    gzFile gz = gzopen(QFile::encodeName(prefix + QStringLiteral(".dict.dz")).constData(), "rb");
    if (!gz)
        return {};
    QByteArray text;
    char buffer[1 << 16];
    int n = 0;
    while ((n = gzread(gz, buffer, sizeof buffer)) > 0)
        text.append(buffer, n);
    gzclose(gz);
    return n < 0 ? QByteArray() : text;
}

} // namespace

std::vector<std::string> readDictdDefinitions(const QString& prefix) {
    std::vector<std::string> definitions;
    QFile index(prefix + QStringLiteral(".index"));
    if (!index.open(QIODevice::ReadOnly))
        return definitions;
    const QByteArray text = readDictText(prefix);
    if (text.isEmpty())
        return definitions;
    while (!index.atEnd()) {
        const QList<QByteArray> f = index.readLine().trimmed().split('\t');
        if (f.size() < 3 || f[0].startsWith("00database") || f[0].startsWith("00-database"))
            continue;
        const qint64 offset = dictdNumber(f[1]);
        const qint64 length = dictdNumber(f[2]);
        if (offset < 0 || length <= 0 || offset + length > text.size())
            continue;
        const QByteArray entry = text.mid(offset, length);
        const qsizetype firstLine = entry.indexOf('\n');
        if (firstLine < 0)
            continue;
        const QByteArray body = entry.mid(firstLine + 1).trimmed();
        if (!body.isEmpty())
            definitions.emplace_back(body.constData(), size_t(body.size()));
    }
    return definitions;
}

} // namespace bench
