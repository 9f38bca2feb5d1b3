#include "morphology.h"

#include "store/textrules.h"
#include "words.h"

#include <QFileInfo>
#include <hunspell/hunspell.hxx>
#include <libstemmer.h>

namespace lookup {

Snowball::Snowball() : stemmer_(sb_stemmer_new("turkish", "UTF_8")) {}

Snowball::~Snowball() {
    if (stemmer_)
        sb_stemmer_delete(stemmer_);
}

QString Snowball::stem(const QString& word) const {
    if (!stemmer_)
        return {};
    const QByteArray utf8 = word.toUtf8();
    const sb_symbol* s = sb_stemmer_stem(
        stemmer_, reinterpret_cast<const sb_symbol*>(utf8.constData()), int(utf8.size()));
    if (!s)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char*>(s), sb_stemmer_length(stemmer_));
}

namespace {
QString affFile(const QString& directory) {
    return directory + QStringLiteral("/tr_TR.aff");
}
QString dicFile(const QString& directory) {
    return directory + QStringLiteral("/tr_TR.dic");
}
} // namespace

Speller::Speller(const QString& directory) : directory_(directory) {}

Speller::~Speller() = default;

QString Speller::missing() const {
    for (const QString& file : {affFile(directory_), dicFile(directory_)}) {
        if (!QFileInfo(file).isReadable())
            return QStringLiteral("%1 cannot be read (the Debian package hunspell-tr): inflected "
                                  "words are found by the Snowball stemmer alone")
                .arg(file);
    }
    return {};
}

void Speller::load() {
    if (hunspell_ || !missing().isEmpty())
        return;
    hunspell_ = std::make_unique<::Hunspell>(QFile::encodeName(affFile(directory_)).constData(),
                                             QFile::encodeName(dicFile(directory_)).constData());
}

bool Speller::loaded() const {
    return bool(hunspell_);
}

QStringList Speller::stems(const QString& word) {
    load();
    if (!hunspell_)
        return {};
    const std::string w = word.toStdString();
    QStringList result;
    for (const std::string& s : hunspell_->stem(w))
        result.append(QString::fromStdString(s));
    // Entries flagged "0" are words with no stem of their own.
    if (result.isEmpty() && hunspell_->spell(w))
        result.append(word);
    return result;
}

QString unmutated(const QString& stem) {
    if (stem.size() < 2)
        return {};
    static const QString soft = QStringLiteral("bcdğg");
    static const QString hard = QStringLiteral("pçtkk");
    const qsizetype i = soft.indexOf(stem.back());
    if (i < 0)
        return {};
    return stem.chopped(1) + hard[i];
}

QString infinitive(const QString& stem) {
    static const QString back = QStringLiteral("aıouâû");
    static const QString front = QStringLiteral("eiöüî");
    for (qsizetype i = stem.size() - 1; i >= 0; --i) {
        if (back.contains(stem[i]))
            return stem + QStringLiteral("mak");
        if (front.contains(stem[i]))
            return stem + QStringLiteral("mek");
    }
    return {};
}

namespace {

// Endings are written with the letters that change by the word before them:
// A is a or e, I is ı, i, u or ü (both by vowel harmony), D is d or t, and K
// is k or ğ (t and k after a voiceless consonant or before a vowel).
const QString kBack = QStringLiteral("aıou");
const QString kFront = QStringLiteral("eiöü");
const QString kRounded = QStringLiteral("oöuü");
const QString kVoiceless = QStringLiteral("çfhkpsşt");

bool isVowel(QChar c) {
    return kBack.contains(c) || kFront.contains(c) || c == u'â' || c == u'î' || c == u'û';
}

QChar lastVowel(QStringView text) {
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        if (isVowel(text[i]))
            return text[i];
    }
    return {};
}

// The length of the stem before ending when word ends with it, or -1.
// In ascii the word was typed without Turkish letters: only the letters are
// matched, and harmony is not, since i may stand for ı, o for ö, u for ü.
qsizetype stemBefore(const QString& word, const QString& ending, bool ascii) {
    if (word.size() <= ending.size())
        return -1;
    const qsizetype stem = word.size() - ending.size();
    for (qsizetype i = 0; i < ending.size(); ++i) {
        const QChar e = ending[i];
        const QChar w = word[stem + i];
        const QChar before = word[stem + i - 1];
        bool ok = false;
        switch (e.unicode()) {
        case u'A':
            ok = w == u'a' || w == u'e';
            break;
        case u'I':
            ok = QStringLiteral("ıiuü").contains(w);
            break;
        case u'D':
            ok = w == u'd' || w == u't';
            if (ok && !ascii)
                ok = (w == u't') == kVoiceless.contains(before);
            break;
        case u'K':
            ok = w == u'k' || w == u'ğ' || (ascii && w == u'g');
            break;
        default:
            ok = ascii ? store::foldToAscii(QString(e)) == QString(w) : e == w;
        }
        if (!ok)
            return -1;
        if (!ascii && (e == u'A' || e == u'I')) {
            const QChar v = lastVowel(QStringView(word).first(stem + i));
            if (!v.isNull()) {
                const bool back = kBack.contains(v) || v == u'â' || v == u'û';
                if (back != kBack.contains(w))
                    return -1;
                if (e == u'I' && kRounded.contains(v) != kRounded.contains(w))
                    return -1;
            }
        }
    }
    return stem;
}

// What follows a verb's tense or a noun: person, copula, case. "" is none.
const QStringList& personEndings() {
    static const QStringList l = {
        QString(),
        QStringLiteral("m"),
        QStringLiteral("n"),
        QStringLiteral("k"),
        QStringLiteral("Im"),
        QStringLiteral("sIn"),
        QStringLiteral("Iz"),
        QStringLiteral("sInIz"),
        QStringLiteral("nIz"),
        QStringLiteral("lAr"),
        QStringLiteral("DIr"),
        QStringLiteral("DIm"),
        QStringLiteral("DIn"),
        QStringLiteral("DIk"),
        QStringLiteral("DI"),
        QStringLiteral("I"),
        QStringLiteral("sI"),
        QStringLiteral("In"),
        QStringLiteral("nIn"),
        QStringLiteral("nI"),
        QStringLiteral("yI"),
        QStringLiteral("A"),
        QStringLiteral("yA"),
        QStringLiteral("nA"),
        QStringLiteral("DA"),
        QStringLiteral("nDA"),
        QStringLiteral("DAn"),
        QStringLiteral("nDAn"),
        QStringLiteral("ylA"),
        QStringLiteral("lA"),
        QStringLiteral("ImIz"),
        QStringLiteral("InIz"),
        QStringLiteral("lArI"),
        QStringLiteral("lArA"),
        QStringLiteral("lArDA"),
        QStringLiteral("lArIn"),
        QStringLiteral("ken"),
        QStringLiteral("sA"),
        QStringLiteral("InA"),
        QStringLiteral("InI"),
        QStringLiteral("InDA"),
        QStringLiteral("sInA"),
        QStringLiteral("sInI"),
        QStringLiteral("sIndA"),
    };
    return l;
}

// A verb's tense or mood, or a participle, verbal noun or converb.
const QStringList& tenseEndings() {
    static const QStringList l = {
        QStringLiteral("Iyor"),    QStringLiteral("yor"),   QStringLiteral("AcAK"),
        QStringLiteral("yAcAK"),   QStringLiteral("mIş"),   QStringLiteral("DI"),
        QStringLiteral("mAlI"),    QStringLiteral("mAz"),   QStringLiteral("Ar"),
        QStringLiteral("Ir"),      QStringLiteral("r"),     QStringLiteral("sA"),
        QStringLiteral("yAn"),     QStringLiteral("An"),    QStringLiteral("DIK"),
        QStringLiteral("yAcAK"),   QStringLiteral("mA"),    QStringLiteral("mAK"),
        QStringLiteral("mAktA"),   QStringLiteral("yArAk"), QStringLiteral("ArAk"),
        QStringLiteral("Ip"),      QStringLiteral("yIp"),   QStringLiteral("IncA"),
        QStringLiteral("yIncA"),   QStringLiteral("mAdAn"), QStringLiteral("AbilIr"),
        QStringLiteral("yAbilIr"), QStringLiteral("IcI"),   QStringLiteral("yIcI"),
        QStringLiteral("Iş"),      QStringLiteral("yIş"),   QStringLiteral("mAyA"),
        QStringLiteral("mAsI"),    QStringLiteral("mAyI"),
    };
    return l;
}

// Between the verb's stem and its tense: passive, causative, ability,
// negation.
const QStringList& voiceEndings() {
    static const QStringList l = {
        QStringLiteral("Il"),    QStringLiteral("In"), QStringLiteral("n"),
        QStringLiteral("DIr"),   QStringLiteral("t"),  QStringLiteral("Abil"),
        QStringLiteral("yAbil"), QStringLiteral("mA"), QStringLiteral("mI"),
        QStringLiteral("Iş"),
    };
    return l;
}

QStringList leastStrippedFirst(QList<QPair<qsizetype, QString>>& found) {
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList stems;
    for (const auto& f : found) {
        if (!stems.contains(f.second))
            stems.append(f.second);
    }
    return stems;
}

} // namespace

QString pronounOf(const QString& word) {
    // o, bu and şu take an n before their endings: "onu" is o's, not on's.
    static const QStringList endings = {
        QStringLiteral("u"),     QStringLiteral("a"),       QStringLiteral("da"),
        QStringLiteral("dan"),   QStringLiteral("un"),      QStringLiteral("unla"),
        QStringLiteral("lar"),   QStringLiteral("ları"),    QStringLiteral("lara"),
        QStringLiteral("larda"), QStringLiteral("lardan"),  QStringLiteral("ların"),
        QStringLiteral("larla"), QStringLiteral("larıyla"),
    };
    for (const char* p : {"on", "bun", "şun"}) {
        const QString stem = QString::fromUtf8(p);
        if (word.startsWith(stem) && endings.contains(word.mid(stem.size())))
            return stem.chopped(1);
    }
    return {};
}

// Tenses after which only a person or copula follows, never a case.
bool isFinite(const QString& tense) {
    static const QStringList finite = {
        QStringLiteral("Iyor"), QStringLiteral("yor"),    QStringLiteral("mIş"),
        QStringLiteral("DI"),   QStringLiteral("mAlI"),   QStringLiteral("mAz"),
        QStringLiteral("Ar"),   QStringLiteral("Ir"),     QStringLiteral("r"),
        QStringLiteral("sA"),   QStringLiteral("AbilIr"), QStringLiteral("yAbilIr"),
    };
    return finite.contains(tense);
}

bool isPerson(const QString& ending) {
    static const QStringList persons = {
        QString(),
        QStringLiteral("m"),
        QStringLiteral("n"),
        QStringLiteral("k"),
        QStringLiteral("Im"),
        QStringLiteral("sIn"),
        QStringLiteral("Iz"),
        QStringLiteral("sInIz"),
        QStringLiteral("nIz"),
        QStringLiteral("lAr"),
        QStringLiteral("DIr"),
        QStringLiteral("DIm"),
        QStringLiteral("DIn"),
        QStringLiteral("DIk"),
        QStringLiteral("DI"),
        QStringLiteral("ken"),
        QStringLiteral("sA"),
    };
    return persons.contains(ending);
}

// "m", "n" and "k" alone follow a vowel only ("ağacım", not "term").
bool fitsAfter(const QString& stem, const QString& ending) {
    if (ending.size() != 1 || ending == QLatin1String("A") || ending == QLatin1String("I"))
        return true;
    return !stem.isEmpty() && isVowel(stem.back());
}

QStringList verbStems(const QString& word, bool ascii) {
    QList<QPair<qsizetype, QString>> found; // length stripped, stem
    auto add = [&](const QString& stem) {
        if (stem.size() >= 2 && !lastVowel(stem).isNull())
            found.append({word.size() - stem.size(), stem});
    };
    for (const QString& person : personEndings()) {
        const qsizetype rest = person.isEmpty() ? word.size() : stemBefore(word, person, ascii);
        if (rest < 0)
            continue;
        const QString beforePerson = word.first(rest);
        if (!fitsAfter(beforePerson, person))
            continue;
        for (const QString& tense : tenseEndings()) {
            const qsizetype at = stemBefore(beforePerson, tense, ascii);
            if (at < 0 || (isFinite(tense) && !isPerson(person)))
                continue;
            const QString stem = beforePerson.first(at);
            add(stem);
            // "anlıyor": the stem's own last vowel gives way to the ending's.
            if (tense == QLatin1String("Iyor")) {
                add(stem + QLatin1Char('a'));
                add(stem + QLatin1Char('e'));
            }
            for (const QString& voice : voiceEndings()) {
                const qsizetype v = stemBefore(stem, voice, ascii);
                if (v >= 0)
                    add(stem.first(v));
            }
        }
    }
    return leastStrippedFirst(found);
}

QStringList nounStems(const QString& word, bool ascii) {
    QList<QPair<qsizetype, QString>> found;
    for (const QString& ending : personEndings()) {
        // "-k" is "we are" after a verb's tense; after a noun it is mostly
        // the noun's own last letter.
        if (ending == QLatin1String("k"))
            continue;
        for (const QString& plural : {QString(), QStringLiteral("lAr")}) {
            const QString both = plural + ending;
            if (both.isEmpty())
                continue;
            const qsizetype at = stemBefore(word, both, ascii);
            if (at >= 2 && !lastVowel(word.first(at)).isNull() && fitsAfter(word.first(at), both))
                found.append({word.size() - at, word.first(at)});
        }
    }
    return leastStrippedFirst(found);
}

} // namespace lookup
