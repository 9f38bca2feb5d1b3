/*
 * Tells StarDict and dictd dictionaries apart, by content or by name, and moves words between them
 * and a word table. An import picks the format's reader and wraps it in a callback from which
 * importRecords() draws one record at a time. An export goes the other way: it gathers the whole
 * table in a WordList first and then hands that list to the format's writer, so the table has been
 * read to its end before the writer starts.
 */
#include "dictionaryio.h"

#include "formats/dictd.h"
#include "formats/stardict.h"
#include "progress.h"

#include <QFile>
#include <QFileInfo>
#include <memory>

namespace tools {
namespace {

QByteArray head(const QString& path) {
    QFile f(path);
    // Whatever is not a regular file gives an empty start, which matches neither format, and is
    // not even opened.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return {};
    return f.read(4096);
}

template <typename Reader> DictionaryImport importWith(const QString& file, Reader& reader) {
    DictionaryImport out;
    // The total has to be announced before importRecords() starts drawing records.
    progressTotal(reader.total());
    formats::Word word;
    qint64 n = 0;
    out.result = importRecords(file, [&](ForeignRecord& record) {
        if (!reader.next(word))
            return false;
        // Counts the words the reader hands over, not lines of the source: a dictd index's
        // metadata and merged spellings have no number here.
        ++n;
        record.fields = {word.kelime, word.anlam1, word.anlam2};
        record.where =
            QStringLiteral("entry %1 (\"%2\")").arg(n).arg(QString::fromUtf8(word.kelime.left(80)));
        return true;
    });
    // Taken after the import, since the reader goes on counting while its records are drawn.
    out.counts = reader.counts();
    return out;
}

} // namespace

std::optional<Dictionary> dictionaryBySource(const QString& path) {
    const QByteArray start = head(path);
    if (formats::looksLikeStarDictInfo(start))
        return Dictionary::StarDict;
    // A word list of three fields can look like an index line, so the name
    // or the articles beside it must say so too.
    if (formats::looksLikeDictdIndex(start)) {
        // A name ending in .index is evidence enough. Any other name, say "words", needs
        // "words.dict" or "words.dict.dz" beside it.
        const QString base = path.endsWith(QLatin1String(".index"), Qt::CaseInsensitive)
                                 ? path.chopped(6)
                                 : QString();
        if (!base.isEmpty() || QFileInfo(path + QLatin1String(".dict")).isFile() ||
            QFileInfo(path + QLatin1String(".dict.dz")).isFile())
            return Dictionary::Dictd;
    }
    return std::nullopt;
}

std::optional<Dictionary> dictionaryByContent(const QByteArray& start) {
    if (formats::looksLikeStarDictInfo(start))
        return Dictionary::StarDict;
    if ((start.startsWith("00-database") || start.startsWith("00database")) &&
        formats::looksLikeDictdIndex(start))
        return Dictionary::Dictd;
    return std::nullopt;
}

std::optional<Dictionary> dictionaryByOutput(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("ifo"))
        return Dictionary::StarDict;
    if (suffix == QLatin1String("index"))
        return Dictionary::Dictd;
    return std::nullopt;
}

QString dictionaryName(Dictionary kind) {
    return kind == Dictionary::StarDict ? QStringLiteral("StarDict dictionary")
                                        : QStringLiteral("dictd database");
}

DictionaryImport importDictionary(const QString& file, const QString& source, Dictionary kind) {
    if (kind == Dictionary::StarDict) {
        formats::StarDictReader reader(source);
        return importWith(file, reader);
    }
    formats::DictdReader reader(source);
    return importWith(file, reader);
}

QStringList dictionaryFiles(const QString& out, Dictionary kind) {
    return kind == Dictionary::StarDict ? formats::starDictFiles(out) : formats::dictdFiles(out);
}

QString otherDictionaryBeside(const QString& out, Dictionary kind) {
    const QString articles = dictionaryFiles(out, kind).constLast();
    // sizeof counts the closing NUL, so 9 - 1 = 8 characters go: "tr.dict.dz" becomes "tr", then
    // "tr.index" or "tr.ifo".
    const QString other = articles.chopped(qsizetype(sizeof ".dict.dz") - 1) +
                          QLatin1String(kind == Dictionary::StarDict ? ".index" : ".ifo");
    const QFileInfo info(other);
    // exists() follows links and is false for a dangling one, so a link is asked for separately.
    return info.exists() || info.isSymLink() ? other : QString();
}

qint64 exportDictionary(const QString& file, const QString& out, Dictionary kind,
                        const formats::DictionaryInfo& info) {
    formats::WordList words;
    const qint64 count = forEachWord(file, [&](QByteArrayView k, QByteArrayView a1,
                                               QByteArrayView a2) { words.append(k, a1, a2); });
    // Reading the table is over; its progress line goes before the writer, which may throw, takes
    // over.
    if (ProgressLine* p = ProgressLine::active())
        p->clear();
    if (kind == Dictionary::StarDict)
        formats::writeStarDict(out, words, info);
    else
        formats::writeDictd(out, words, info);
    return count;
}

} // namespace tools
