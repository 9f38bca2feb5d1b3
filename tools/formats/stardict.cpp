/*
 * Reads and writes StarDict dictionaries: an .ifo of key=value lines, a word index, an optional
 * synonym list and the articles. The reader's constructor loads and checks the lists, each step
 * relying on the one before: the .ifo gives the counts and the number width, the index is measured
 * against the article file, and the synonyms against the index. After that next hands out the
 * entries and then the synonyms, with meanings fetching and splitting the article for each.
 * writeStarDict checks and sorts the words first, since index and synonyms both depend on that
 * order.
 */
#include "stardict.h"

#include "formaterror.h"
#include "markup.h"
#include "spellings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace formats {
namespace {

const char kMagic[] = "StarDict's dict ifo file";
// 1 MiB, the most that readInfo accepts.
constexpr qint64 kMaxInfoSize = 1 << 20;

// The path the sibling files share: "x.ifo" and "x.IFO" both give "x"; a path with another ending
// is its own base.
QString baseOf(const QString& ifoPath) {
    return ifoPath.endsWith(QLatin1String(".ifo"), Qt::CaseInsensitive) ? ifoPath.chopped(4)
                                                                        : ifoPath;
}

// Reads four bytes, highest first; the caller makes sure they are there. They are taken as
// unsigned, since a negative char would spread its sign bits over the higher bytes.
quint32 be32(const char* p) {
    const auto* u = reinterpret_cast<const uchar*>(p);
    return (quint32(u[0]) << 24) | (quint32(u[1]) << 16) | (quint32(u[2]) << 8) | quint32(u[3]);
}

void putBe32(QByteArray& out, quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(bytes, 4);
}

// The types whose parts become meanings; meanings counts parts of other types as left out.
bool isTextType(char t) {
    return t == 'm' || t == 'l' || t == 't' || t == 'y' || t == 'x' || t == 'h' || t == 'g';
}

// The text of one part, plain, as UTF-8.
QByteArray plainText(char type, QByteArrayView data, const QString& where) {
    // Checked before decoding, as fromUtf8 would quietly put replacement characters in place of
    // bad bytes.
    if (!data.isValidUtf8())
        throw Error(QStringLiteral("%1: the text is not UTF-8").arg(where));
    switch (type) {
    case 'x':
        return markupToText(QString::fromUtf8(data), Markup::Xdxf).toUtf8();
    case 'h':
        return markupToText(QString::fromUtf8(data), Markup::Html).toUtf8();
    case 'g':
        return markupToText(QString::fromUtf8(data), Markup::Pango).toUtf8();
    default:
        return data.toByteArray();
    }
}

} // namespace

bool looksLikeStarDictInfo(const QByteArray& data) {
    QByteArrayView d(data);
    // A UTF-8 byte order mark before the first line is tolerated.
    if (d.startsWith("\xEF\xBB\xBF"))
        d = d.sliced(3);
    return d.startsWith(kMagic);
}

// Orders words by bytes with only A to Z folded, then by length, then by the bytes as they are. So
// "Ab" and "ab" tie in the first loop and in length, and 'A' - 'a' = -32 puts "Ab" first; 0 comes
// back only for identical words. Bytes are compared unsigned, which puts letters outside ASCII
// after those inside it.
int starDictCompare(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = qMin(a.size(), b.size());
    auto lower = [](uchar c) { return c >= 'A' && c <= 'Z' ? uchar(c + 32) : c; };
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(lower(uchar(a[i]))) - int(lower(uchar(b[i])));
        if (d != 0)
            return d;
    }
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < n; ++i) {
        const int d = int(uchar(a[i])) - int(uchar(b[i]));
        if (d != 0)
            return d;
    }
    return 0;
}

StarDictReader::StarDictReader(const QString& ifoPath) : ifo_(ifoPath) {
    const Info info = readInfo();
    const QString base = baseOf(ifoPath);
    // The articles first: the index is checked against their size.
    dictPath_ = articlePath(base, ifoPath);
    dict_ = std::make_unique<ArticleFile>(dictPath_);
    readIndex(base, info);
    readSynonyms(base, info);
}

StarDictReader::Info StarDictReader::readInfo() {
    QFile ifo(ifo_);
    if (!ifo.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("%1: %2").arg(ifo_, ifo.errorString()));
    // One byte more than allowed is asked for, so that a file over the limit shows without being
    // read whole.
    const QByteArray text = ifo.read(kMaxInfoSize + 1);
    if (text.size() > kMaxInfoSize)
        throw Error(QStringLiteral("%1: too large for a StarDict .ifo file").arg(ifo_));
    if (!looksLikeStarDictInfo(text))
        throw Error(QStringLiteral("%1: not a StarDict .ifo file (its first line is not \"%2\")")
                        .arg(ifo_, QLatin1String(kMagic)));
    if (!text.isValidUtf8())
        throw Error(QStringLiteral("%1: the text is not UTF-8").arg(ifo_));

    Info info;
    QString version;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QByteArray line = lines[n];
        if (line.endsWith('\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf('=');
        // Lines without '=' or with nothing before it are passed over, and keys not named below
        // are ignored.
        if (eq <= 0)
            continue;
        const QByteArray key = line.first(eq).trimmed();
        const QByteArray value = line.sliced(eq + 1);
        auto number = [&](qint64& into) {
            bool ok = false;
            into = value.trimmed().toLongLong(&ok);
            // Refusing negative numbers lets a negative field after the loop mean that its key
            // never came.
            if (!ok || into < 0)
                throw Error(QStringLiteral("%1: line %2: %3 is not a number")
                                .arg(ifo_)
                                .arg(n + 1)
                                .arg(QString::fromUtf8(key)));
        };
        if (key == "version")
            version = QString::fromUtf8(value.trimmed());
        else if (key == "wordcount")
            number(info.wordCount);
        else if (key == "idxfilesize")
            number(info.idxFileSize);
        else if (key == "synwordcount")
            number(info.synWordCount);
        else if (key == "sametypesequence")
            sameTypes_ = value.trimmed();
        else if (key == "idxoffsetbits") {
            qint64 bits = 0;
            number(bits);
            if (bits != 32 && bits != 64)
                throw Error(QStringLiteral("%1: idxoffsetbits is %2; only 32 and 64 exist")
                                .arg(ifo_)
                                .arg(bits));
            info.offsetBits = int(bits);
        }
    }
    // Checked after the loop, as the keys may come in any order and idxoffsetbits has to be
    // weighed against the version.
    if (version != QLatin1String("2.4.2") && version != QLatin1String("3.0.0"))
        throw Error(
            QStringLiteral("%1: version \"%2\" is not one this program reads (2.4.2, 3.0.0)")
                .arg(ifo_, version));
    if (info.offsetBits == 64 && version != QLatin1String("3.0.0"))
        throw Error(QStringLiteral("%1: idxoffsetbits=64 needs version 3.0.0").arg(ifo_));
    if (info.wordCount < 0)
        throw Error(QStringLiteral("%1: wordcount is missing").arg(ifo_));
    if (info.idxFileSize < 0)
        throw Error(QStringLiteral("%1: idxfilesize is missing").arg(ifo_));
    return info;
}

void StarDictReader::readIndex(const QString& base, const Info& info) {
    // A plain .idx is preferred when both it and the .idx.gz are there.
    if (QFileInfo(base + QLatin1String(".idx")).isFile()) {
        idxPath_ = base + QLatin1String(".idx");
        index_ = readWhole(idxPath_);
    } else if (QFileInfo(base + QLatin1String(".idx.gz")).isFile()) {
        idxPath_ = base + QLatin1String(".idx.gz");
        index_ = gunzip(readWhole(idxPath_), idxPath_);
    } else {
        throw Error(
            QStringLiteral("%1: the index is missing: neither %2.idx nor %2.idx.gz is there")
                .arg(ifo_, QFileInfo(base).fileName()));
    }
    // For an .idx.gz this is the size after unpacking.
    if (index_.size() != info.idxFileSize)
        throw Error(QStringLiteral("%1: %2 bytes, but idxfilesize in %3 says %4")
                        .arg(idxPath_)
                        .arg(index_.size())
                        .arg(QFileInfo(ifo_).fileName())
                        .arg(info.idxFileSize));

    // An entry is the word, a NUL, the article's offset and its size. The size is 4 bytes wide in
    // either case, so the numbers take 4 + 4 = 8 bytes or, with 64-bit offsets, 8 + 4 = 12.
    const qsizetype numberSize = info.offsetBits / 8 + 4;
    const quint64 dictSize = quint64(dict_->size());
    // The smallest entry is an empty word's NUL and its numbers, so the file size bounds the
    // count: an index of 90 bytes with 32-bit offsets reserves at most 90 / 9 + 1 = 11, however
    // large wordcount claims to be.
    entries_.reserve(size_t(qMin<qint64>(info.wordCount, index_.size() / (numberSize + 1) + 1)));
    for (qsizetype pos = 0; pos < index_.size();) {
        const size_t n = entries_.size() + 1;
        const qsizetype nul = index_.indexOf('\0', pos);
        // Must come before be32 reads past the NUL. For "ev" at 0 the NUL is at 2, and with 32-bit
        // offsets the file must reach 2 + 1 + 8 = 11 bytes.
        if (nul < 0 || nul + 1 + numberSize > index_.size())
            throw Error(QStringLiteral("%1: entry %2 is cut off: the file ends inside it")
                            .arg(idxPath_)
                            .arg(n));
        const char* p = index_.constData() + nul + 1;
        quint64 offset = be32(p);
        // The four bytes read first are then the high half.
        if (info.offsetBits == 64)
            offset = (offset << 32) | be32(p + 4);
        const quint64 size = be32(p + info.offsetBits / 8);
        // Written as a subtraction because offset + size could wrap around with 64-bit offsets;
        // the first test keeps dictSize - offset from going below zero.
        if (offset > dictSize || size > dictSize - offset)
            throw Error(QStringLiteral("%1: its article (bytes %2 to %3) lies past the end of "
                                       "%4 (%5 bytes)")
                            .arg(entryName(index_, pos, nul - pos, n))
                            .arg(offset)
                            .arg(offset + size)
                            .arg(QFileInfo(dictPath_).fileName())
                            .arg(dictSize));
        // Only the word's place in index_ is kept, so index_ has to stay unchanged while entries_
        // is in use.
        entries_.push_back({pos, nul - pos, offset, size});
        pos = nul + 1 + numberSize;
    }
    if (qint64(entries_.size()) != info.wordCount)
        throw Error(QStringLiteral("%1: wordcount says %2, but %3 holds %4 entries")
                        .arg(ifo_)
                        .arg(info.wordCount)
                        .arg(QFileInfo(idxPath_).fileName())
                        .arg(entries_.size()));
}

void StarDictReader::readSynonyms(const QString& base, const Info& info) {
    const QString syn = base + QLatin1String(".syn");
    if (!QFileInfo(syn).isFile()) {
        // The file is optional; its absence is an error only when the .ifo promises synonyms.
        if (info.synWordCount > 0)
            throw Error(QStringLiteral("%1: synwordcount says %2, but %3.syn is missing")
                            .arg(ifo_)
                            .arg(info.synWordCount)
                            .arg(QFileInfo(base).fileName()));
        return;
    }
    synPath_ = syn;
    syn_ = readWhole(syn);
    for (qsizetype pos = 0; pos < syn_.size();) {
        const size_t n = synonyms_.size() + 1;
        const qsizetype nul = syn_.indexOf('\0', pos);
        // A synonym is the word, a NUL and a 4-byte entry number, hence 5 bytes from the NUL on.
        if (nul < 0 || nul + 5 > syn_.size())
            throw Error(QStringLiteral("%1: synonym %2 is cut off: the file ends inside it")
                            .arg(syn)
                            .arg(n));
        const quint32 target = be32(syn_.constData() + nul + 1);
        // Targets count from zero, so one equal to the number of entries is already too large.
        // next indexes entries_ with them unchecked and relies on this test.
        if (target >= entries_.size())
            throw Error(QStringLiteral("%1: %2 points to entry %3; the index has %4")
                            .arg(entryName(syn_, pos, nul - pos, n)
                                     .replace(QStringLiteral("entry"), QStringLiteral("synonym")))
                            .arg(quint64(target) + 1)
                            .arg(entries_.size()));
        synonyms_.push_back({pos, nul - pos, target});
        pos = nul + 5;
    }
    // A missing synwordcount leaves the number negative and is accepted without a comparison.
    if (info.synWordCount >= 0 && info.synWordCount != qint64(synonyms_.size()))
        throw Error(QStringLiteral("%1: synwordcount says %2, but %3 holds %4 synonyms")
                        .arg(ifo_)
                        .arg(info.synWordCount)
                        .arg(QFileInfo(syn).fileName())
                        .arg(synonyms_.size()));
}

StarDictReader::~StarDictReader() = default;

// Names an entry for messages, with n counted from one. The word itself is shown only if it is
// UTF-8.
QString StarDictReader::entryName(const QByteArray& index, qsizetype at, qsizetype length,
                                  size_t n) const {
    const QByteArrayView word(index.constData() + at, length);
    // The path is chosen by the address of the array, so callers must pass index_ or syn_ itself,
    // not a copy.
    const QString path = &index == &syn_ ? synPath_ : idxPath_;
    if (!word.isValidUtf8())
        return QStringLiteral("%1: entry %2").arg(path).arg(n);
    return QStringLiteral("%1: entry %2 (%3)").arg(path).arg(n).arg(quoted(word));
}

// Fills the meanings of word from the article of entry i and leaves kelime to the caller; false
// means that the article has no text part. count is off for synonyms, whose article has already
// been counted with its entry.
bool StarDictReader::meanings(size_t i, Word& word, bool count) {
    const Entry& e = entries_[i];
    const QString where = entryName(index_, e.word, e.length, i + 1);
    const QByteArray data = dict_->read(qint64(e.offset), qint64(e.size));
    std::vector<QByteArray> texts;
    qint64 leftOut = 0;
    auto part = [&](char type, QByteArrayView bytes) {
        if (isTextType(type))
            texts.push_back(plainText(type, bytes, where));
        else
            ++leftOut;
    };
    const auto cut = [&] {
        return Error(
            QStringLiteral("%1: its article is cut off: a part runs past its end").arg(where));
    };
    // Shared by readPart and the loops below: each part read moves it just past that part, and it
    // never passes size.
    qsizetype pos = 0;
    const qsizetype size = data.size();
    // A lower-case type ends at a NUL; any other carries its size first.
    const auto readPart = [&](char type) {
        if (type >= 'a' && type <= 'z') {
            const qsizetype nul = data.indexOf('\0', pos);
            if (nul < 0)
                throw cut();
            part(type, QByteArrayView(data).sliced(pos, nul - pos));
            pos = nul + 1;
        } else {
            if (pos + 4 > size)
                throw cut();
            const quint32 length = be32(data.constData() + pos);
            // The test above makes size - pos - 4 at least 0, so the conversion to unsigned cannot
            // turn it into a huge number.
            if (length > quint64(size - pos - 4))
                throw cut();
            part(type, QByteArrayView(data).sliced(pos + 4, qsizetype(length)));
            pos += 4 + qsizetype(length);
        }
    };
    // With sametypesequence the types are given once, and the last part
    // carries neither its NUL nor its size.
    if (!sameTypes_.isEmpty()) {
        for (qsizetype t = 0; t < sameTypes_.size(); ++t) {
            const char type = sameTypes_[t];
            const bool last = t + 1 == sameTypes_.size();
            if (last) {
                // With the types "tm" and the data "ev", NUL, "house", the first part ends at the
                // NUL and leaves pos at 3; the last is "house", taken to the end of the article.
                part(type, QByteArrayView(data).sliced(pos));
                pos = size;
            } else {
                readPart(type);
            }
        }
    } else {
        // Here each part is led by its own type letter: 'm', "ev" and a NUL give the text "ev".
        while (pos < size) {
            const char type = data[pos++];
            if ((type >= 'a' && type <= 'z') || (type >= 'A' && type <= 'Z')) {
                readPart(type);
            } else {
                // The case of the letter tells how a part ends, so after any other byte the next
                // part cannot be found.
                throw Error(QStringLiteral("%1: its article has a part of unknown type 0x%2")
                                .arg(where)
                                .arg(uint(uchar(type)), 2, 16, QLatin1Char('0')));
            }
        }
    }
    if (texts.empty()) {
        if (count)
            ++counts_.noText;
        return false;
    }
    // Reached only for an article with some text; one without any counts as a whole in noText
    // instead.
    if (count)
        counts_.partsLeftOut += leftOut;
    // The first text becomes anlam1 and the others join in anlam2, one to a line: "a", "b", "c"
    // give "a" and "b\nc". anlam2 is cleared because word may still hold the previous result.
    word.anlam1 = texts[0];
    word.anlam2.clear();
    for (size_t t = 1; t < texts.size(); ++t) {
        if (t > 1)
            word.anlam2 += '\n';
        word.anlam2 += texts[t];
    }
    return true;
}

// next_ runs through both lists as if they were one: with 3 entries and 2 synonyms, 0 to 2 are
// entries, 3 and 4 are synonyms 0 and 1, and 5 ends the reading.
bool StarDictReader::next(Word& word) {
    while (next_ < entries_.size()) {
        // Moved on before anything can throw, so a call after an error goes on with the following
        // entry.
        const size_t i = next_++;
        const Entry& e = entries_[i];
        ++counts_.entries;
        const QByteArrayView headword(index_.constData() + e.word, e.length);
        if (!headword.isValidUtf8())
            throw Error(
                QStringLiteral("%1: entry %2: the headword is not UTF-8").arg(idxPath_).arg(i + 1));
        // An entry without text is passed over here but remains in counts_.entries.
        if (!meanings(i, word, true))
            continue;
        word.kelime = headword.toByteArray();
        return true;
    }
    while (next_ < entries_.size() + synonyms_.size()) {
        const size_t n = next_++ - entries_.size();
        const Synonym& s = synonyms_[n];
        const QByteArrayView headword(syn_.constData() + s.word, s.length);
        if (!headword.isValidUtf8())
            throw Error(
                QStringLiteral("%1: synonym %2: the word is not UTF-8").arg(synPath_).arg(n + 1));
        const Entry& e = entries_[s.target];
        // A synonym such as "IŞIK" for "Işık" is the same word in other capitals, like those
        // writeStarDict adds, and must not come in as a word of its own.
        if (isOtherSpelling(headword, QByteArrayView(index_.constData() + e.word, e.length))) {
            ++counts_.spellings;
            continue;
        }
        if (!meanings(s.target, word, false))
            continue; // its entry was skipped, and counted, already
        // Other synonyms become full words, with the meanings of the entry they point to.
        word.kelime = headword.toByteArray();
        ++counts_.synonyms;
        return true;
    }
    return false;
}

// The order matters: writeStarDict takes the article path as files[3] and hands saveFiles the
// contents in this same order.
QStringList starDictFiles(const QString& ifoPath) {
    const QString base = baseOf(ifoPath);
    return {ifoPath, base + QLatin1String(".idx"), base + QLatin1String(".syn"),
            base + QLatin1String(".dict.dz")};
}

namespace {

// The synonyms of sorted words: each spelling a reader may type that it
// would not fold into the headword, folding case by the rule of most
// languages (Qt's own lower case, in which I is i and İ is i and a dot).
QByteArray spellingSynonyms(const WordList& words, qint64& count) {
    // Holds offsets, not pointers, since text may move in memory as it grows.
    struct Synonym {
        qsizetype offset, length; // in text
        quint32 entry;
    };
    QByteArray text;
    std::vector<Synonym> synonyms;
    QStringList folds;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QList<QByteArray> spellings = otherSpellings(words.kelime(i));
        if (spellings.isEmpty())
            continue;
        // Starting with the headword's own fold drops what a reader would match anyway. "kitap"
        // has the spellings "Kitap" and "KİTAP"; the first folds to "kitap" and is dropped, the
        // second folds to an i with a dot and is kept.
        folds = {QString::fromUtf8(words.kelime(i)).toLower()};
        for (const QByteArray& spelling : spellings) {
            QString fold = QString::fromUtf8(spelling).toLower();
            // İ takes two bytes where i took one: a long headword's capitals
            // may pass StarDict's 255.
            if (spelling.size() >= 256 || folds.contains(fold))
                continue;
            folds.append(std::move(fold));
            // Recorded before the append, while text.size() is still the place where the spelling
            // will start.
            synonyms.push_back({text.size(), spelling.size(), quint32(i)});
            text.append(spelling);
        }
    }
    const auto word = [&](const Synonym& s) {
        return QByteArrayView(text.constData() + s.offset, s.length);
    };
    // Uses the same order as the index. Two headwords may share a spelling; the stable sort then
    // keeps them in the order of their entries.
    std::stable_sort(synonyms.begin(), synonyms.end(), [&](const Synonym& a, const Synonym& b) {
        return starDictCompare(word(a), word(b)) < 0;
    });
    QByteArray syn;
    // Each synonym adds a NUL and a 4-byte number to its text, hence 5.
    syn.reserve(text.size() + qsizetype(synonyms.size()) * 5);
    for (const Synonym& s : synonyms) {
        syn.append(word(s)).append('\0');
        putBe32(syn, s.entry);
    }
    count = qint64(synonyms.size());
    return syn;
}

} // namespace

void writeStarDict(const QString& ifoPath, WordList& words, const DictionaryInfo& info) {
    WordFaults faults;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString fault;
        const QByteArrayView k = words.kelime(i);
        // In the .idx a NUL ends the word, so one inside it would make the rest of the word read
        // as numbers.
        if (k.contains('\0'))
            fault = QStringLiteral("the headword holds a NUL character");
        else if (k.size() >= 256)
            fault =
                QStringLiteral("the headword is %1 bytes long; StarDict allows 255").arg(k.size());
        else if (words.anlam1(i).contains('\0') || words.anlam2(i).contains('\0'))
            fault = QStringLiteral("a meaning holds a NUL character, which StarDict cannot carry");
        // Only the first fault found is reported for a word.
        if (!fault.isEmpty())
            faults.add(k, fault);
    }
    faults.throwIfAny(ifoPath, QStringLiteral("StarDict"));

    // Comes before the index and the synonyms are built: the place of a word in this order is its
    // entry number.
    words.sort([](QByteArrayView a, QByteArrayView b) { return starDictCompare(a, b) < 0; });

    QByteArray dict;
    QByteArray idx;
    // The 4 per word covers a type letter and a NUL for each of two meanings.
    qsizetype textBytes = 0;
    for (qsizetype i = 0; i < words.size(); ++i)
        textBytes += words.anlam1(i).size() + words.anlam2(i).size() + 4;
    dict.reserve(textBytes);
    idx.reserve(words.size() * 20);
    for (qsizetype i = 0; i < words.size(); ++i) {
        // Taken before the article is added, so that the growth of dict afterwards is the
        // article's size: a lone meaning "ev" adds 'm', two letters and a NUL, 4 bytes.
        const qint64 offset = dict.size();
        // The .ifo gets no sametypesequence, so each part carries its type and its NUL, the last
        // one too.
        dict.append('m').append(words.anlam1(i)).append('\0');
        if (!words.anlam2(i).isEmpty())
            dict.append('m').append(words.anlam2(i)).append('\0');
        // Tested before the casts below, which would cut off the higher bits of a larger offset or
        // size.
        if (dict.size() > qint64(0xffffffffu))
            throw Error(QStringLiteral("%1: the articles pass 4 GB").arg(ifoPath));
        idx.append(words.kelime(i)).append('\0');
        putBe32(idx, quint32(offset));
        putBe32(idx, quint32(dict.size() - offset));
    }
    const QStringList files = starDictFiles(ifoPath);
    const QByteArray compressed = dictzip(dict, files[3]);
    dict = QByteArray();
    qint64 synonyms = 0;
    const QByteArray syn = spellingSynonyms(words, synonyms);

    auto oneLine = [](QString text, const QString& lineBreak) {
        // Pairs go first, or "\r\n" would turn into two breaks. The .ifo is read line by line, so
        // a break left in a value would cut it short.
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        return text.trimmed().replace(QLatin1Char('\n'), lineBreak).toUtf8();
    };
    QByteArray ifo = QByteArray(kMagic) + "\nversion=2.4.2\n";
    // readInfo and readIndex hold these numbers against the files, so they are taken from the
    // finished idx and synonym list.
    ifo += "wordcount=" + QByteArray::number(words.size()) + '\n';
    ifo += "idxfilesize=" + QByteArray::number(idx.size()) + '\n';
    ifo += "synwordcount=" + QByteArray::number(synonyms) + '\n';
    // Without a name the file name stands in, so bookname has something to show.
    const QString name = info.name.isEmpty() ? QFileInfo(baseOf(ifoPath)).fileName() : info.name;
    ifo += "bookname=" + oneLine(name, QStringLiteral(" ")) + '\n';
    if (!info.author.isEmpty())
        ifo += "author=" + oneLine(info.author, QStringLiteral(" ")) + '\n';
    if (!info.description.isEmpty())
        ifo += "description=" + oneLine(info.description, QStringLiteral("<br>")) + '\n';

    // Made aside, then put in place: the .ifo, which readers look for, last.
    saveFiles(files, {&ifo, &idx, &syn, &compressed});
}

} // namespace formats
