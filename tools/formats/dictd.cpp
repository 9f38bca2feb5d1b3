/*
 * Reads and writes dictd databases: a text index whose lines hold a key, a base64 offset and a
 * base64 size, and a file of articles they point into. The reader's constructor loads and checks
 * the whole index, sets the metadata aside and merges lines that lead to one word; next() then
 * fetches and splits one article a call, in index order. The writer folds and sorts the keys,
 * stores each article once and saves both files together. Both sides lean on the same helpers:
 * splitMeanings() undoes joinMeanings(), and dictdKey() makes the writer's keys and finds a word's
 * own key again when reading.
 */
#include "dictd.h"

#include "formaterror.h"
#include "spellings.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstring>
#include <numeric>

namespace formats {
namespace {

const char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int base64Digit(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// A path without the suffix is its own base, so "words" and "words.index" share the articles
// "words.dict.dz".
QString baseOf(const QString& indexPath) {
    return indexPath.endsWith(QLatin1String(".index"), Qt::CaseInsensitive) ? indexPath.chopped(6)
                                                                            : indexPath;
}

// White space as the C library's iswspace() has it in a UTF-8 locale: the
// set dictd's lower-casing turns into blanks.
bool isCSpace(char32_t c) {
    // The gap at U+2007 is meant: like U+00A0 and U+202F it is a no-break space, and these stay in
    // a key as they are.
    return (c >= 9 && c <= 13) || c == 32 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200a) || c == 0x2028 || c == 0x2029 || c == 0x205f || c == 0x3000;
}

// Unicode's simple lower case, as dictd has it; Qt leaves out the dotted
// capital I, whose full lower case is two characters.
char32_t lowerCase(char32_t c) {
    return c == U'\u0130' ? U'i' : QChar::toLower(c);
}

void appendUtf8(QByteArray& out, char32_t c) {
    if (c < 0x80) {
        out.append(char(c));
    } else if (c < 0x800) {
        // Two bytes, for example: U+0131 gives 0xC0 | 4 = 0xC4 and 0x80 | 0x31 = 0xB1.
        const char bytes[] = {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
        out.append(bytes, 2);
    } else if (c < 0x10000) {
        const char bytes[] = {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)),
                              char(0x80 | (c & 0x3F))};
        out.append(bytes, 3);
    } else {
        const char bytes[] = {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)),
                              char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
        out.append(bytes, 4);
    }
}

// dictd folds I and İ alike to i and keeps ı, so the Turkish spellings of a
// word fold otherwise than the word itself only where I or ı stands.
bool hasIOrDotlessI(QByteArrayView word) {
    return word.contains('I') || word.contains(QByteArrayView("\xC4\xB1"));
}

// How a database's keys were made, to match an article's headword line to
// its key: all characters, or letters, digits and blanks only.
QString normalized(QStringView text, bool allchars) {
    // Works on whole code points, so a character outside the 16-bit range is judged as one and not
    // as two surrogates. Without allchars punctuation vanishes, and "e-mail" matches the key
    // "email". Blanks inside the text are kept one for one; those at the ends go.
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (isCSpace(c))
            out += QLatin1Char(' ');
        else if (allchars || QChar::isLetterOrNumber(c)) {
            const char32_t lower = lowerCase(c);
            out += QString::fromUcs4(&lower, 1);
        }
    }
    return out.trimmed();
}

// Accepts exactly the layout joinMeanings() numbers: "1. " at the start, three blanks before each
// further line of a meaning, and at most one "2. ". So "1. a\n   b\n2. c" gives "a\nb" and "c".
// The outputs are set only on success, and may be null when just the answer is wanted.
bool parsesAsNumbered(QByteArrayView text, QByteArray* anlam1, QByteArray* anlam2) {
    if (!text.startsWith("1. "))
        return false;
    QByteArray parts[2];
    int section = 0;
    qsizetype pos = 0;
    bool first = true;
    // With <= a text that ends in a line break yields one more, empty line. That line fits no
    // branch, so "1. a\n" is refused rather than read with its line break lost.
    while (pos <= text.size()) {
        qsizetype end = text.indexOf('\n', pos);
        if (end < 0)
            end = text.size();
        const QByteArrayView line = text.sliced(pos, end - pos);
        if (first) {
            parts[0] = line.sliced(3).toByteArray();
            first = false;
        } else if (line.startsWith("   ")) {
            parts[section].append('\n').append(line.sliced(3));
        } else if (section == 0 && line.startsWith("2. ")) {
            section = 1;
            parts[1] = line.sliced(3).toByteArray();
        } else {
            return false;
        }
        pos = end + 1;
    }
    if (anlam1)
        *anlam1 = parts[0];
    if (anlam2)
        *anlam2 = parts[1];
    return true;
}

// Indents every line but the first, which the caller has numbered. A line "2. x" inside a meaning
// thus becomes "   2. x" and cannot be taken for the start of the second meaning; an empty line
// gets its three blanks too, without which parsesAsNumbered() would refuse the text.
void appendIndented(QByteArray& out, QByteArrayView text) {
    qsizetype pos = 0;
    for (;;) {
        const qsizetype end = text.indexOf('\n', pos);
        if (end < 0) {
            out.append(text.sliced(pos));
            return;
        }
        out.append(text.sliced(pos, end + 1 - pos)).append("   ");
        pos = end + 1;
    }
}

} // namespace

bool looksLikeDictdIndex(const QByteArray& data) {
    // The first line decides; the reader checks them all.
    qsizetype pos = 0;
    int lines = 0;
    while (pos < data.size() && lines < 1) {
        const qsizetype end = data.indexOf('\n', pos);
        // A first line without its line break proves nothing, so a start cut off inside that line
        // is not recognised.
        if (end < 0)
            return lines > 0;
        const QList<QByteArrayView> fields = [&] {
            QList<QByteArrayView> f;
            const QByteArrayView line = QByteArrayView(data).sliced(pos, end - pos);
            qsizetype from = 0;
            for (;;) {
                const qsizetype tab = line.indexOf('\t', from);
                f << line.sliced(from, (tab < 0 ? line.size() : tab) - from);
                if (tab < 0)
                    return f;
                from = tab + 1;
            }
        }();
        // Letters are base64 digits too: the line "ev", "house", "home" passes as a key, an offset
        // and a size. A true answer is therefore a hint, to be backed by other evidence.
        if (fields.size() < 3 || fields.size() > 4 || fields[0].isEmpty() ||
            dictdBase64Value(fields[1]) < 0 || dictdBase64Value(fields[2]) < 0)
            return false;
        ++lines;
        pos = end + 1;
    }
    return lines > 0;
}

// Folds a headword to the key the index is sorted and searched by: lower case, every blank a plain
// space, everything else kept, punctuation included. Blanks are neither joined nor trimmed.
QByteArray dictdKey(QByteArrayView headword) {
    QByteArray key;
    // Broken UTF-8 the slow way, each bad byte read as U+FFFD, as Qt reads it.
    if (!headword.isValidUtf8()) {
        QString out;
        for (const char32_t c : QString::fromUtf8(headword).toUcs4()) {
            const char32_t lower = isCSpace(c) ? U' ' : lowerCase(c);
            out += QString::fromUcs4(&lower, 1);
        }
        return out.toUtf8();
    }
    key.reserve(headword.size() + 4);
    for (qsizetype i = 0; i < headword.size();) {
        const uchar c = uchar(headword[i]);
        if (c < 0x80) {
            key.append((c >= 9 && c <= 13) || c == ' ' ? ' '
                       : c >= 'A' && c <= 'Z'          ? char(c + 32)
                                                       : char(c));
            ++i;
            continue;
        }
        // The lead byte tells the length, and the check for valid UTF-8 above guarantees that the
        // following bytes exist. For C4 B0 the length is 2, the mask 0x1F leaves 4, and (4 << 6) |
        // 0x30 is U+0130, which folds to "i".
        const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t code = c & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            code = (code << 6) | (uchar(headword[i + k]) & 0x3F);
        i += length;
        appendUtf8(key, isCSpace(code) ? U' ' : lowerCase(code));
    }
    return key;
}

// Writes a number, not encoded bytes: the highest digit comes first and there is no padding. 65 is
// 1 * 64 + 1 and gives "BB"; the loop runs once even for 0, which gives "A".
QByteArray dictdBase64(quint64 value) {
    QByteArray out;
    do {
        out.prepend(kBase64[value & 63]);
        value >>= 6;
    } while (value != 0);
    return out;
}

// The inverse of dictdBase64(). Sixty bits fit in a qint64, so no accepted text overflows and -1
// is free to mean an empty, overlong or malformed number.
qint64 dictdBase64Value(QByteArrayView text) {
    if (text.isEmpty() || text.size() > 10) // 10 digits hold 60 bits
        return -1;
    qint64 value = 0;
    for (const char c : text) {
        const int d = base64Digit(c);
        if (d < 0)
            return -1;
        value = value * 64 + d;
    }
    return value;
}

// Takes any text: one that is not in the numbered layout becomes the first meaning whole. The
// second is cleared then, because callers use one Word for entry after entry and an old meaning
// would linger.
void splitMeanings(QByteArrayView text, QByteArray& anlam1, QByteArray& anlam2) {
    if (parsesAsNumbered(text, &anlam1, &anlam2))
        return;
    anlam1 = text.toByteArray();
    anlam2.clear();
}

// Leaves a single meaning bare only if reading gives the same text back. One that looks numbered
// itself is numbered again, "1. a" becoming "1. 1. a". One that ends in a line break is numbered
// as well: "a\n" becomes "1. a\n   ", whose last blanks keep next() from chopping the break off.
QByteArray joinMeanings(QByteArrayView anlam1, QByteArrayView anlam2) {
    if (anlam2.isEmpty() && !anlam1.endsWith('\n') && !parsesAsNumbered(anlam1, nullptr, nullptr))
        return anlam1.toByteArray();
    QByteArray out = "1. ";
    appendIndented(out, anlam1);
    if (!anlam2.isEmpty()) {
        out.append("\n2. ");
        appendIndented(out, anlam2);
    }
    return out;
}

// Every line is checked here against the size of the article file, so a broken index throws before
// the first word is handed out. Whether headwords and articles are UTF-8 is left to next().
DictdReader::DictdReader(const QString& indexPath) : indexPath_(indexPath) {
    dictPath_ = articlePath(baseOf(indexPath), indexPath);
    index_ = readWhole(indexPath);
    dict_ = std::make_unique<ArticleFile>(dictPath_);
    const qint64 dictSize = dict_->size();

    qsizetype line = 0;
    for (qsizetype pos = 0; pos < index_.size();) {
        ++line;
        const qsizetype end = index_.indexOf('\n', pos);
        // Each line must end in a line break, the last one too; otherwise a truncated size could
        // pass for a shorter number.
        if (end < 0)
            throw Error(QStringLiteral("%1: line %2 is cut off: the file ends inside it")
                            .arg(indexPath)
                            .arg(line));
        qsizetype tabs[3];
        int count = 0;
        for (qsizetype i = pos; i < end && count <= 3; ++i) {
            if (index_[i] == '\t') {
                // A fourth tab ends the search before it could be stored past the array. The
                // message then says 5 columns, however many there are.
                if (count == 3) {
                    count = 4;
                    break;
                }
                tabs[count++] = i;
            }
        }
        if (count < 2 || count > 3)
            throw Error(QStringLiteral("%1: line %2: %3 columns; an index line has a headword, an "
                                       "offset, a size and perhaps the headword as written")
                            .arg(indexPath)
                            .arg(line)
                            .arg(count + 1));
        const QByteArrayView text(index_);
        Entry e{};
        e.line = line;
        // Entries hold positions in index_ instead of copies of the text, so index_ must stay
        // unchanged as long as they are used.
        e.key = pos;
        e.keyLength = tabs[0] - pos;
        const qsizetype sizeEnd = count == 3 ? tabs[2] : end;
        e.offset = dictdBase64Value(text.sliced(tabs[0] + 1, tabs[1] - tabs[0] - 1));
        e.size = dictdBase64Value(text.sliced(tabs[1] + 1, sizeEnd - tabs[1] - 1));
        if (count == 3) {
            e.word = tabs[2] + 1;
            e.wordLength = end - e.word;
        } else {
            // Pointing both at the same place is how next() later knows that the line has no
            // fourth column.
            e.word = e.key;
            e.wordLength = e.keyLength;
        }
        const QByteArrayView key = text.sliced(e.key, e.keyLength);
        const QString where =
            QStringLiteral("%1: line %2%3")
                .arg(indexPath)
                .arg(line)
                .arg(key.isValidUtf8() ? QStringLiteral(" (%1)").arg(quoted(key)) : QString());
        if (e.keyLength == 0)
            throw Error(QStringLiteral("%1: line %2: an empty headword").arg(indexPath).arg(line));
        if (e.offset < 0 || e.size < 0)
            throw Error(QStringLiteral("%1: the offset or size is not a base64 number").arg(where));
        // The offset is tested first, so the subtraction cannot go below zero. An article that
        // ends exactly at the end of the file passes.
        if (e.offset > dictSize || e.size > dictSize - e.offset)
            throw Error(QStringLiteral("%1: its article (bytes %2 to %3) lies past the end of %4 "
                                       "(%5 bytes)")
                            .arg(where)
                            .arg(e.offset)
                            .arg(e.offset + e.size)
                            .arg(QFileInfo(dictPath_).fileName())
                            .arg(dictSize));
        if (key.startsWith("00-database-") || key.startsWith("00database")) {
            ++counts_.metadata;
            QByteArray flag = key.toByteArray();
            // Without hyphens both ways of writing a metadata key compare alike:
            // "00-database-utf8" and "00databaseutf8".
            flag.replace("-", "");
            if (flag == "00databaseutf8")
                utf8_ = true;
            else if (flag == "00databaseallchars")
                allchars_ = true;
            else if (flag == "00databaseshort") {
                // The article may repeat its headword on top; those 17 characters are cut so that
                // the name itself remains.
                QByteArray shortName = dict_->read(e.offset, e.size).trimmed();
                if (shortName.startsWith("00-database-short"))
                    shortName = shortName.sliced(17).trimmed();
                shortName_ = QString::fromUtf8(shortName);
            }
        } else {
            entries_.push_back(e);
        }
        pos = end + 1;
    }
    // Needs all the entries, since the lines of one word lie wherever their keys sort.
    mergeSpellings();
}

// Undoes the extra lines writeDictd() adds for other spellings, which would otherwise be read as
// repeated words. Lines are one word when offset, size and written headword all agree; two
// different headwords that share an article remain two words.
void DictdReader::mergeSpellings() {
    const QByteArrayView text(index_);
    const auto written = [&](size_t i) {
        return text.sliced(entries_[i].word, entries_[i].wordLength);
    };
    const auto same = [&](size_t a, size_t b) {
        return entries_[a].offset == entries_[b].offset && entries_[a].size == entries_[b].size &&
               written(a) == written(b);
    };
    // Sorts positions rather than the entries, which must keep the order of the index. Equal lines
    // end up side by side, the earliest first.
    std::vector<size_t> order(entries_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const Entry &x = entries_[a], &y = entries_[b];
        if (x.offset != y.offset || x.size != y.size)
            return x.offset != y.offset ? x.offset < y.offset : x.size < y.size;
        if (written(a) != written(b))
            return written(a) < written(b);
        return a < b;
    });
    // One line of each word stays, where the index has it: the one under the
    // headword's own key, so that the words come in the order of their keys.
    std::vector<bool> again(entries_.size());
    bool any = false;
    for (size_t k = 0; k < order.size();) {
        size_t end = k + 1;
        while (end < order.size() && same(order[k], order[end]))
            ++end;
        if (end - k > 1) {
            any = true;
            // If no line of the group has the word's own key, the earliest stays.
            size_t keep = order[k];
            const QByteArray own = dictdKey(written(keep));
            for (size_t j = k; j < end; ++j) {
                const Entry& e = entries_[order[j]];
                if (text.sliced(e.key, e.keyLength) == own) {
                    keep = order[j];
                    break;
                }
            }
            for (size_t j = k; j < end; ++j)
                again[order[j]] = order[j] != keep;
        }
        k = end;
    }
    if (!any)
        return;
    // Closes the gaps in place. kept never runs ahead of i, so no entry is overwritten before it
    // has been looked at.
    size_t kept = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (!again[i])
            entries_[kept++] = entries_[i];
    }
    entries_.resize(kept);
}

DictdReader::~DictdReader() = default;

// Hands out the next word, or returns false when there are no more. The article usually repeats
// its headword in the first line; that is taken off before the rest is split into meanings.
bool DictdReader::next(Word& word) {
    if (next_ >= entries_.size())
        return false;
    const Entry& e = entries_[next_++];
    ++counts_.entries;
    const QByteArrayView text(index_);
    const QByteArrayView key = text.sliced(e.key, e.keyLength);
    const QByteArrayView written = text.sliced(e.word, e.wordLength);
    if (!key.isValidUtf8() || !written.isValidUtf8())
        throw Error(
            QStringLiteral("%1: line %2: the headword is not UTF-8").arg(indexPath_).arg(e.line));
    QByteArray article = dict_->read(e.offset, e.size);
    if (!article.isValidUtf8())
        throw Error(QStringLiteral("%1: the article of %2 (line %3 of %4) is not UTF-8")
                        .arg(dictPath_, quoted(written))
                        .arg(e.line)
                        .arg(QFileInfo(indexPath_).fileName()));
    // Drops the line break the writer puts after each article, and any others at the end.
    while (article.endsWith('\n'))
        article.chop(1);

    // The headword line: the whole first line, or its start up to a blank.
    qsizetype lineEnd = article.indexOf('\n');
    if (lineEnd < 0)
        lineEnd = article.size();
    QByteArrayView first = QByteArrayView(article).first(lineEnd);
    if (first.endsWith('\r'))
        first.chop(1);
    const bool hasOriginal = e.word != e.key;
    const QString keyText = normalized(QString::fromUtf8(key), allchars_);
    QByteArrayView body = QByteArrayView(article);
    word.kelime = written.toByteArray();
    QByteArray rest;
    // Tries the whole first line, then cuts it at each blank from the right, so the longest match
    // wins. For the key "ev" and the line "ev isim" the first candidate is "ev isim", the second
    // "ev", which matches and leaves "isim" to the meaning. If nothing matches, the whole article
    // is the meaning.
    for (qsizetype cut = first.size(); cut > 0; cut = first.lastIndexOf(' ', cut - 1)) {
        const QByteArrayView candidate = first.first(cut);
        if (candidate == written ||
            (!candidate.trimmed().isEmpty() &&
             normalized(QString::fromUtf8(candidate), allchars_) == keyText)) {
            // Without a fourth column the index has just the folded key, so the spelling in the
            // article is the better one: "Ankara" for the key "ankara".
            if (!hasOriginal && candidate != written)
                word.kelime = candidate.trimmed().toByteArray();
            const QByteArrayView remainder = first.sliced(cut).trimmed();
            const QByteArrayView after = lineEnd < article.size()
                                             ? QByteArrayView(article).sliced(lineEnd + 1)
                                             : QByteArrayView();
            if (remainder.isEmpty()) {
                body = after;
            } else {
                // body is a view, so the joined text needs an owner that outlives the loop.
                rest = remainder.toByteArray();
                if (lineEnd < article.size())
                    rest.append('\n').append(after);
                body = rest;
            }
            break;
        }
    }
    splitMeanings(body, word.anlam1, word.anlam2);
    return true;
}

// The index comes first and the articles last. writeDictd() and otherDictionaryBeside() rely on
// that order.
QStringList dictdFiles(const QString& indexPath) {
    return {indexPath, baseOf(indexPath) + QLatin1String(".dict.dz")};
}

void writeDictd(const QString& indexPath, const WordList& words, const DictionaryInfo& info) {
    // All the words are checked before any output is made, so that one error can report the faults
    // together.
    WordFaults faults;
    for (qsizetype i = 0; i < words.size(); ++i) {
        QString fault;
        const QByteArrayView k = words.kelime(i);
        // A tab would add a column to the index line and a line break would end it. The test for
        // 00-database further down looks at the folded key, so "00-DATABASE" is refused too.
        if (k.contains('\t') || k.contains('\n') || k.contains('\r'))
            fault = QStringLiteral("the headword holds a tab or a line break");
        else if (k.contains('\0') || words.anlam1(i).contains('\0') ||
                 words.anlam2(i).contains('\0'))
            fault = QStringLiteral("it holds a NUL character, which dictd cannot carry");
        else if (const QByteArray key = dictdKey(k);
                 key.startsWith("00-database") || key.startsWith("00database"))
            fault = QStringLiteral("dictd keeps headwords beginning with 00-database for its "
                                   "metadata");
        if (!fault.isEmpty())
            faults.add(k, fault);
    }
    faults.throwIfAny(indexPath, QStringLiteral("dictd"));

    const QString name = info.name.isEmpty() ? QFileInfo(baseOf(indexPath)).fileName() : info.name;
    QByteArray infoText = name.toUtf8() + "\n";
    if (!info.description.isEmpty())
        infoText += "\n" + info.description.toUtf8() + "\n";
    if (!info.author.isEmpty())
        infoText += "\nAuthor: " + info.author.toUtf8() + "\n";
    // The allchars entry must agree with dictdKey(), which keeps punctuation; without it a reader
    // would match keys by letters, digits and blanks alone. The two flags count by being there,
    // and their articles are just a line break.
    const std::pair<QByteArray, QByteArray> metadata[] = {
        {"00-database-allchars", "\n"},
        {"00-database-info", infoText},
        {"00-database-short", name.simplified().toUtf8() + "\n"},
        {"00-database-utf8", "\n"},
    };

    // Keys in one buffer: a million small arrays would cost more than the sort.
    // An item is a metadata entry or a word; a word has a key for each
    // spelling a reader may type that dictd folds otherwise than the
    // headword, all pointing to its one article.
    const qsizetype metaCount = qsizetype(std::size(metadata));
    const qsizetype items = words.size() + metaCount;
    // Offsets, not pointers: the buffer may move while keys are still being added. Views into it
    // are made by keyOf(), once the last key is in.
    struct Key {
        qsizetype offset, length; // in keys
        qsizetype item;
    };
    QByteArray keys;
    std::vector<Key> keyRefs;
    keyRefs.reserve(size_t(items));
    const auto addKey = [&](QByteArrayView key, qsizetype item) {
        keyRefs.push_back({keys.size(), key.size(), item});
        keys.append(key);
    };
    for (qsizetype i = 0; i < metaCount; ++i)
        addKey(metadata[i].first, i);
    QList<QByteArray> spellingKeys;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QByteArray key = dictdKey(words.kelime(i));
        addKey(key, metaCount + i);
        if (!hasIOrDotlessI(words.kelime(i)))
            continue;
        spellingKeys.clear();
        for (const QByteArray& spelling : otherSpellings(words.kelime(i))) {
            QByteArray other = dictdKey(spelling);
            if (other != key && !spellingKeys.contains(other)) {
                addKey(other, metaCount + i);
                spellingKeys.append(std::move(other));
            }
        }
    }
    auto keyOf = [&](const Key& k) {
        return QByteArrayView(keys.constData() + k.offset, k.length);
    };
    // Orders by unsigned bytes, and a key before any longer one it begins: "ev" before "evde".
    // dictd finds words by binary search, which needs a sorted index. Words with equal keys keep
    // the order of the list.
    std::stable_sort(keyRefs.begin(), keyRefs.end(), [&](const Key& a, const Key& b) {
        const QByteArrayView ka = keyOf(a), kb = keyOf(b);
        const int c = std::memcmp(ka.data(), kb.data(), size_t(qMin(ka.size(), kb.size())));
        return c != 0 ? c < 0 : ka.size() < kb.size();
    });

    QByteArray dict;
    QByteArray index;
    qsizetype bytes = 0;
    // A rough guess that spares the buffer repeated growing; too low a figure costs time, not
    // correctness.
    for (qsizetype i = 0; i < words.size(); ++i)
        bytes += words.kelime(i).size() * 2 + words.anlam1(i).size() + words.anlam2(i).size() + 16;
    dict.reserve(bytes);
    index.reserve(keys.size() * 2 + qsizetype(keyRefs.size()) * 12);
    // Each article where its first key comes.
    std::vector<std::pair<qint64, qint64>> articles(size_t(items), {-1, 0});
    for (const Key& k : keyRefs) {
        const qsizetype i = k.item;
        const QByteArrayView headword =
            i < metaCount ? QByteArrayView(metadata[i].first) : words.kelime(i - metaCount);
        auto& [offset, size] = articles[size_t(i)];
        // An offset of -1 marks an article not yet written. The item's later keys find the offset
        // and size filled in and point to the same bytes.
        if (offset < 0) {
            offset = dict.size();
            if (i < metaCount) {
                dict.append(metadata[i].second);
            } else {
                dict.append(headword).append('\n');
                dict.append(joinMeanings(words.anlam1(i - metaCount), words.anlam2(i - metaCount)));
                dict.append('\n');
            }
            // The size includes the headword line and the closing line break, both of which next()
            // takes off again.
            size = dict.size() - offset;
        }
        const QByteArrayView key = keyOf(k);
        index.append(key).append('\t').append(dictdBase64(quint64(offset))).append('\t');
        index.append(dictdBase64(quint64(size)));
        // The fourth column keeps the headword as written where folding changed it: "Ev" goes
        // under the key "ev" with "Ev" at the end, while "ev" needs three columns. It also lets
        // mergeSpellings() see that lines under different keys are one word.
        if (key != headword)
            index.append('\t').append(headword);
        index.append('\n');
    }
    const QStringList files = dictdFiles(indexPath);
    const QByteArray compressed = dictzip(dict, files[1]);

    // The articles first, the index that points into them last.
    saveFiles(files, {&index, &compressed});
}

} // namespace formats
