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

QStringList strippedEndings(const QString& word, bool ascii) {
    // A verb's tense or mood, or a participle or verbal noun, then perhaps a
    // person or copula; what is before them is the verb's stem.
    static const QStringList tenses = {
        QStringLiteral("iyor"),   QStringLiteral("ıyor"),    QStringLiteral("uyor"),
        QStringLiteral("üyor"),   QStringLiteral("yor"),     QStringLiteral("acak"),
        QStringLiteral("ecek"),   QStringLiteral("acağ"),    QStringLiteral("eceğ"),
        QStringLiteral("yacak"),  QStringLiteral("yecek"),   QStringLiteral("mış"),
        QStringLiteral("miş"),    QStringLiteral("muş"),     QStringLiteral("müş"),
        QStringLiteral("dı"),     QStringLiteral("di"),      QStringLiteral("du"),
        QStringLiteral("dü"),     QStringLiteral("tı"),      QStringLiteral("ti"),
        QStringLiteral("tu"),     QStringLiteral("tü"),      QStringLiteral("malı"),
        QStringLiteral("meli"),   QStringLiteral("maz"),     QStringLiteral("mez"),
        QStringLiteral("ar"),     QStringLiteral("er"),      QStringLiteral("ır"),
        QStringLiteral("ir"),     QStringLiteral("ur"),      QStringLiteral("ür"),
        QStringLiteral("r"),      QStringLiteral("sa"),      QStringLiteral("se"),
        QStringLiteral("an"),     QStringLiteral("en"),      QStringLiteral("yan"),
        QStringLiteral("yen"),    QStringLiteral("dık"),     QStringLiteral("dik"),
        QStringLiteral("duk"),    QStringLiteral("dük"),     QStringLiteral("tık"),
        QStringLiteral("tik"),    QStringLiteral("tuk"),     QStringLiteral("tük"),
        QStringLiteral("dığı"),   QStringLiteral("diği"),    QStringLiteral("duğu"),
        QStringLiteral("düğü"),   QStringLiteral("tığı"),    QStringLiteral("tiği"),
        QStringLiteral("tuğu"),   QStringLiteral("tüğü"),    QStringLiteral("ma"),
        QStringLiteral("me"),     QStringLiteral("ması"),    QStringLiteral("mesi"),
        QStringLiteral("mayı"),   QStringLiteral("meyi"),    QStringLiteral("arak"),
        QStringLiteral("erek"),   QStringLiteral("yarak"),   QStringLiteral("yerek"),
        QStringLiteral("ıp"),     QStringLiteral("ip"),      QStringLiteral("up"),
        QStringLiteral("üp"),     QStringLiteral("ınca"),    QStringLiteral("ince"),
        QStringLiteral("unca"),   QStringLiteral("ünce"),    QStringLiteral("abilir"),
        QStringLiteral("ebilir"), QStringLiteral("yabilir"), QStringLiteral("yebilir"),
        QStringLiteral("mak"),    QStringLiteral("mek"),     QStringLiteral("ın"),
        QStringLiteral("in"),     QStringLiteral("un"),      QStringLiteral("ün"),
    };
    static const QStringList persons = {
        QString(),
        QStringLiteral("m"),
        QStringLiteral("n"),
        QStringLiteral("k"),
        QStringLiteral("ım"),
        QStringLiteral("im"),
        QStringLiteral("um"),
        QStringLiteral("üm"),
        QStringLiteral("sın"),
        QStringLiteral("sin"),
        QStringLiteral("sun"),
        QStringLiteral("sün"),
        QStringLiteral("ız"),
        QStringLiteral("iz"),
        QStringLiteral("uz"),
        QStringLiteral("üz"),
        QStringLiteral("nız"),
        QStringLiteral("niz"),
        QStringLiteral("nuz"),
        QStringLiteral("nüz"),
        QStringLiteral("sınız"),
        QStringLiteral("siniz"),
        QStringLiteral("sunuz"),
        QStringLiteral("sünüz"),
        QStringLiteral("lar"),
        QStringLiteral("ler"),
        QStringLiteral("dır"),
        QStringLiteral("dir"),
        QStringLiteral("dur"),
        QStringLiteral("dür"),
        QStringLiteral("tır"),
        QStringLiteral("tir"),
        QStringLiteral("tur"),
        QStringLiteral("tür"),
        QStringLiteral("du"),
        QStringLiteral("dü"),
        QStringLiteral("dı"),
        QStringLiteral("di"),
        QStringLiteral("ı"),
        QStringLiteral("i"),
        QStringLiteral("u"),
        QStringLiteral("ü"),
        QStringLiteral("sı"),
        QStringLiteral("si"),
        QStringLiteral("su"),
        QStringLiteral("sü"),
        QStringLiteral("nda"),
        QStringLiteral("nde"),
        QStringLiteral("ndan"),
        QStringLiteral("nden"),
        QStringLiteral("na"),
        QStringLiteral("ne"),
        QStringLiteral("yla"),
        QStringLiteral("yle"),
    };
    QList<QPair<qsizetype, QString>> found; // length stripped, stem
    for (const QString& personAsMet : persons) {
        const QString person = ascii ? store::foldToAscii(personAsMet) : personAsMet;
        if (!word.endsWith(person))
            continue;
        const QString rest = word.chopped(person.size());
        for (const QString& tenseAsMet : tenses) {
            const QString tense = ascii ? store::foldToAscii(tenseAsMet) : tenseAsMet;
            if (rest.size() - tense.size() < 2 || !rest.endsWith(tense))
                continue;
            const QString stem = rest.chopped(tense.size());
            found.append({person.size() + tense.size(), stem});
            // "anlıyor": the stem's own last vowel gives way to the ending's.
            if (tense.endsWith(QStringLiteral("yor")) && tense.size() == 4) {
                found.append({person.size() + tense.size(), stem + QLatin1Char('a')});
                found.append({person.size() + tense.size(), stem + QLatin1Char('e')});
            }
        }
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    QStringList stems;
    for (const auto& f : found) {
        if (!stems.contains(f.second))
            stems.append(f.second);
    }
    return stems;
}

} // namespace lookup
