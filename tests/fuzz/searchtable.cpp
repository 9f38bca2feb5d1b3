#include "searchtable.h"

#include "store/engine.h"
#include "store/error.h"
#include "store/schema.h"
#include "store/search.h"
#include "support/wordtable.h"

#include <QDir>
#include <QStringList>
#include <QVariant>
#include <algorithm>

namespace fuzztable {
namespace {

QString u(const char16_t* s) {
    return QString::fromUtf16(s);
}

// Headwords, each also stored with its first letter a capital and all in
// capitals the Turkish way, so case folding is tried from both sides.
QStringList headwords() {
    QStringList w = {
        u(u"ılık"),
        u(u"ıslak"),
        u(u"istanbul"),
        u(u"iğne"),
        u(u"ışık"),
        u(u"çiçek"),
        u(u"cam"),
        u(u"çam"),
        u(u"gül"),
        u(u"güneş"),
        u(u"göl"),
        u(u"öğretmen"),
        u(u"şeker"),
        u(u"seker"),
        u(u"üzüm"),
        u(u"uzum"),
        u(u"kâğıt"),
        u(u"kağıt"),
        u(u"kâr"),
        u(u"kar"),
        u(u"rüzgâr"),
        u(u"hâlâ"),
        u(u"hala"),
        u(u"hâla"),
        u(u"îman"),
        u(u"ûmmet"),
        u(u"hıyar"),
        u(u"hiç"),
        u(u"a"),
        u(u"ab"),
        u(u"abc"),
        u(u"ev"),
        u(u"evler"),
        u(u"ankara'da"),
        u(u"\"tırnak\""),
        u(u"%yüzde"),
        u(u"yüz%de"),
        u(u"alt_çizgi"),
        u(u"*yıldız"),
        u(u"**"),
        u(u"*"),
        u(u" boşluk"),
        u(u"  iki"),
        u(u"sekme\tli"),
        u(u"i\u0307stanbul"),
        u(u"e\u0301cole"),
        u(u"a\u0302la"),
        u(u"\u212Aelvin"),
        u(u"kelvin"),
        u(u"straße"),
        u(u"STRASSE"),
        u(u"ſon"),
        u(u"son"),
        u(u"σίσυφος"),
        u(u"ς"),
        u(u"😀gülen"),
        u(u"gülen😀"),
        u(u"ǆungla"),
        u(u"ﬁnal"),
        u(u"final"),
        u(u"z"),
        u(u"zzz"),
        u(u"\uFFFDbozuk"),
        // A word file can bring in a NUL, which ends a text for NOCASE and
        // for the meaning index's tokenizer.
        QStringLiteral("ab") + QChar(0) + QStringLiteral("cdefgh"),
    };
    return w;
}

QString turkishUpper(const QString& s) {
    QString out;
    for (const QChar c : s) {
        if (c == u'i')
            out += u'İ';
        else if (c == u'ı')
            out += u'I';
        else
            out += c.toUpper();
    }
    return out;
}

// Meaning texts: the words again inside sentences, in other cases, across
// the line break between the two meanings.
QStringList meanings() {
    return {
        u(u"sıcak ile soğuk arası"),
        u(u"İSTANBUL'DA bir gün"),
        u(u"IŞIK saçan şey"),
        u(u"ışık"),
        u(u"Çok güzel bir ÇİÇEK"),
        u(u"kâğıt ve KÂĞIT"),
        u(u"satırlar\nikinci satır\r\nüçüncü"),
        u(u"yüzde %50 indirim"),
        u(u"alt_çizgi ve alt çizgi"),
        u(u"tırnak \" ve ' kesme"),
        u(u"\u212Aelvin ölçeği"),
        u(u"combining i\u0307 ve e\u0301"),
        u(u"GROSSE straße"),
        u(u"😀 gülümseme 😀"),
        u(u"abc abd abe"),
        u(u"iii III ııı İİİ"),
        u(u"ǅ ǆ Ǆ"),
        u(u"  çok   boşluklu  "),
        u(u"ünlü Ünlü ÜNLÜ"),
        u(u"ğğğ ĞĞĞ"),
        QString(),
        u(u""),
    };
}

QVariant field(const QString& text) {
    return text.isNull() ? QVariant() : QVariant(text);
}

void makeSearchTable(const QString& dir) {
    QList<support::Word> rows;
    const QStringList words = headwords();
    const QStringList texts = meanings();
    const auto add = [&](const QString& word, const QString& a1, const QString& a2) {
        rows.append({field(word), field(a1), field(a2)});
    };
    for (const QString& w : words) {
        const int n = int(rows.size());
        const QString a = texts[n % texts.size()];
        const QString b = texts[(n * 7 + 3) % texts.size()];
        const QString tag = QStringLiteral(" #%1").arg(n);
        add(w, a, b.isNull() ? b : b + tag);
        add(w.isEmpty() ? w : turkishUpper(w.left(1)) + w.mid(1), b, a + tag);
        add(turkishUpper(w), a.isNull() ? a : a + tag, turkishUpper(b));
    }
    // Rows with nothing to find, and the meanings alone.
    add(QString(), u(u"başlıksız"), QString());
    add(QString(), QString(), QString());
    add(u(u""), u(u""), u(u"boş"));
    add(u(u"nul"), QStringLiteral("önce") + QChar(0) + QStringLiteral("içinde"), u(u"kâğıt"));
    for (const QString& t : texts)
        add(u(u"anlam-") + QString::number(rows.size()), t, QString());
    support::makeWordTable(support::tableFile(dir), rows);
}

} // namespace

QString typedText(const uint8_t* data, size_t size) {
    if (size > 0 && data[0] == 0xFF)
        return QString(reinterpret_cast<const QChar*>(data + 1), qsizetype((size - 1) / 2));
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

QString describe(const Rows& r) {
    if (!r.error.isEmpty())
        return QStringLiteral("error: ") + r.error.left(200);
    QStringList ids;
    for (qint64 id : r.ids.mid(0, 30))
        ids << QString::number(id);
    return QStringLiteral("%1 rows: %2").arg(r.ids.size()).arg(ids.join(QLatin1Char(' ')));
}

Rows select(store::Database& db, const QString& sql, const QList<QPair<QString, QString>>& params) {
    Rows r;
    try {
        store::Statement st = db.prepare(sql); // kept: the statements are few
        for (const auto& [name, value] : params)
            st.bind(name, value);
        while (st.step())
            r.ids << st.int64(0);
    } catch (const store::Error& e) {
        r.error = e.message();
    }
    return r;
}

SearchTable::SearchTable(const QString& dir) {
    makeSearchTable(dir);
    db_ = store::Database::open(dir);
    store::Statement st =
        db_->prepare(QStringLiteral("SELECT rowid, Kelime, Anlam1, Anlam2 FROM lekvor_tablo"));
    while (st.step()) {
        const QStringList fields = {store::valueText(st.value(1)), store::valueText(st.value(2)),
                                    store::valueText(st.value(3))};
        if (rowids_.contains(fields))
            throw store::Error(QStringLiteral("two rows of the fixture look alike: ") +
                               fields.join(QLatin1Char('|')));
        rowids_.insert(fields, st.int64(0));
        words_.insert(st.int64(0), fields[0]);
    }
    store::Statement order = db_->prepare(
        QStringLiteral("SELECT rowid FROM lekvor_tablo ORDER BY ") + store::orderBySql());
    while (order.step())
        place_.insert(order.int64(0), int(place_.size()));
}

Rows SearchTable::reference(const QString& text, int mode) const {
    const QString all = QStringLiteral("SELECT rowid FROM lekvor_tablo NOT INDEXED");
    Rows r;
    if (text == QLatin1String("*"))
        r = select(*db_, all, {});
    else if (mode == store::ByWord)
        r = select(*db_, all + QStringLiteral(" WHERE lower(Kelime) LIKE :p"),
                   {{QStringLiteral(":p"), text + QLatin1Char('%')}});
    else
        r = select(*db_,
                   all + QStringLiteral(" WHERE lower(Anlam1) LIKE :p OR lower(Anlam2) LIKE :p"),
                   {{QStringLiteral(":p"), QLatin1Char('%') + text + QLatin1Char('%')}});
    std::sort(r.ids.begin(), r.ids.end(),
              [&](qint64 a, qint64 b) { return place_.value(a) < place_.value(b); });
    return r;
}

} // namespace fuzztable
