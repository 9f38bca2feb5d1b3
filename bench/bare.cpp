#include "bare.h"

#include "store/engine.h"
#include "store/error.h"
#include "store/schema.h"
#include "store/search.h"
#include "store/textrules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <cstdio>

namespace bench {

bool parseOptions(const QStringList& given, Options& opt) {
    QStringList args = given;
    if (args.removeAll(QStringLiteral("--no-bare")))
        opt.noBare = true;
    if (args.size() % 2)
        return false;
    for (qsizetype i = 0; i + 1 < args.size(); i += 2) {
        const QString& a = args[i];
        const QString& v = args[i + 1];
        if (a == QLatin1String("--data"))
            opt.dir = QFileInfo(v).absoluteFilePath();
        else if (a == QLatin1String("--label"))
            opt.label = v;
        else if (a == QLatin1String("--tsv"))
            opt.tsv = v;
        else if (a == QLatin1String("--seed"))
            opt.seed = v.toULongLong();
        else if (a == QLatin1String("--scale"))
            opt.scale = v.toDouble();
        else if (a == QLatin1String("--only"))
            opt.only = v.split(QLatin1Char(','), Qt::SkipEmptyParts);
        else
            return false;
    }
    if (opt.dir.isEmpty() || opt.scale <= 0)
        return false;
    if (opt.label.isEmpty())
        opt.label = QFileInfo(opt.dir).fileName();
    return true;
}

void printUsage(const char* program, const char* sections) {
    std::fprintf(stderr,
                 "usage: %s --data DIR [--label NAME] [--tsv FILE] [--seed N]\n"
                 "       [--scale F] [--only %s] [--no-bare]\n",
                 program, sections);
}

QString tableFile(const char* program, const Options& opt) {
    const QString file = QDir(opt.dir).absoluteFilePath(QLatin1String(store::kTableFile));
    if (QFileInfo::exists(file))
        return file;
    std::fprintf(stderr, "%s: no word table %s\n", program, qPrintable(file));
    return {};
}

QString describe(const Answer& a) {
    return QStringLiteral("%1 rows, first [%2]")
        .arg(a.count)
        .arg(a.screen.mid(0, 3).join(QStringLiteral(", ")));
}

bool sameAnswer(const Options& opt, int& mismatches, const char* side, const QString& what,
                const QString& input, const Answer& program, const Answer& engine) {
    if (opt.noBare || program == engine)
        return true;
    ++mismatches;
    std::fprintf(stderr, "DIFFERENT ANSWER %s \"%s\": %s %s; bare %s\n", qPrintable(what),
                 qPrintable(input), side, qPrintable(describe(program)),
                 qPrintable(describe(engine)));
    return false;
}

Bare::Bare(const QString& file) : db_(file) {
    if (!db_.error().isEmpty())
        fail();
    store::registerTextRules(handle());
}

void Bare::fail() const {
    throw store::Error(db_.lastError());
}

support::RawStatement Bare::prepare(const QString& sql) {
    support::RawStatement s = db_.prepare(sql);
    if (!s)
        fail();
    return s;
}

void Bare::bind(sqlite3_stmt* st, const QString& name, const QString& value) {
    if (const int i = sqlite3_bind_parameter_index(st, name.toUtf8().constData()); i > 0)
        support::bindValue(st, i, value);
}

bool Bare::step(sqlite3_stmt* st) {
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail();
    return false;
}

qint64 Bare::number(const QString& sql) {
    auto s = prepare(sql);
    return step(s.get()) ? sqlite3_column_int64(s.get(), 0) : 0;
}

void Bare::exec(const QString& sql) {
    if (!db_.exec(sql).isEmpty())
        fail();
}

void bareMeanings(Bare& b, qint64 rowid, Answer& a) {
    auto s = b.prepare(QStringLiteral("SELECT Anlam1, Anlam2 FROM lekvor_tablo WHERE rowid = ?1"));
    sqlite3_bind_int64(s.get(), 1, rowid);
    if (b.step(s.get())) {
        a.anlam1 = columnText(s.get(), 0);
        a.anlam2 = columnText(s.get(), 1);
    }
}

Answer bareList(Bare& b, const QString& sql, const QList<QPair<QString, QString>>& params) {
    auto s = b.prepare(sql);
    for (const auto& [name, value] : params)
        b.bind(s.get(), name, value);
    Answer a;
    a.count = 0;
    qint64 first = -1;
    while (b.step(s.get())) {
        if (a.count == 0)
            first = sqlite3_column_int64(s.get(), 0);
        if (a.count < kScreen)
            a.screen << columnText(s.get(), 1);
        ++a.count;
    }
    if (first >= 0)
        bareMeanings(b, first, a);
    return a;
}

QString bareWordSql(const QString& searchText, QList<QPair<QString, QString>>& params) {
    // The same key range and LIKE, written plainly over the covering index.
    const store::SearchStatement st = store::searchStatement(searchText, store::ByWord);
    params = st.params;
    return st.sqlSelecting(QStringLiteral("rowid, Kelime"));
}

Answer bareWordSearch(Bare& b, const QString& searchText) {
    QList<QPair<QString, QString>> params;
    const QString sql = bareWordSql(searchText, params);
    return bareList(b, sql, params);
}

Answer bareMeaningSearch(Bare& b, const QString& searchText) {
    return bareList(b,
                    QStringLiteral("SELECT rowid, Kelime FROM lekvor_tablo NOT INDEXED WHERE "
                                   "lower(Anlam1) LIKE :p OR lower(Anlam2) LIKE :p ORDER BY %1")
                        .arg(store::orderBySql()),
                    {{QStringLiteral(":p"), QLatin1Char('%') + searchText + QLatin1Char('%')}});
}

Answer bareFirstScreen(Bare& b) {
    const qint64 count = b.number(QStringLiteral("SELECT count(*) FROM lekvor_tablo"));
    Answer e =
        bareList(b,
                 QStringLiteral("SELECT rowid, Kelime FROM lekvor_tablo ORDER BY %1 LIMIT %2")
                     .arg(store::orderBySql())
                     .arg(kScreen),
                 {});
    e.count = count;
    return e;
}

Answer bareJump(Bare& b, const QString& typedText) {
    const QString sql = QStringLiteral("SELECT rowid, Kelime FROM lekvor_tablo WHERE %1 >= ?1 "
                                       "ORDER BY %2 LIMIT %3")
                            .arg(store::sortKeySql(), store::orderBySql())
                            .arg(kScreen);
    const QByteArray mark = QString::fromUcs4(&store::kKeyMark, 1).toUtf8();
    Answer e;
    auto s = b.prepare(sql);
    const QByteArray k = store::sortKey(typedText);
    sqlite3_bind_text64(s.get(), 1, k.constData(), sqlite3_uint64(k.size()), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
    qint64 first = -1;
    while (b.step(s.get())) {
        if (first < 0) {
            const QByteArray found = store::sortKey(columnText(s.get(), 1));
            if (!found.startsWith(k) || QByteArrayView(found).sliced(k.size()).startsWith(mark))
                break; // not found: nothing moves
            first = sqlite3_column_int64(s.get(), 0);
        }
        e.screen << columnText(s.get(), 1);
    }
    if (first >= 0)
        bareMeanings(b, first, e);
    else
        e.screen.clear();
    return e;
}

BarePager::BarePager(Bare& b) : bare_(b) {
    const QString key = store::sortKeySql();
    const QString order = store::orderBySql();
    nextSql_ = QStringLiteral("SELECT rowid, Kelime, %1 FROM lekvor_tablo WHERE %1 >= :k AND "
                              "(%1 > :k OR Kelime > :w OR (Kelime = :w AND rowid > :r)) "
                              "ORDER BY %2 LIMIT %3")
                   .arg(key, order)
                   .arg(kScreen);
    firstSql_ = QStringLiteral("SELECT rowid, Kelime, %1 FROM lekvor_tablo ORDER BY %2 LIMIT %3")
                    .arg(key, order)
                    .arg(kScreen);
}

Answer BarePager::next() {
    Answer e;
    auto s = bare_.prepare(atTop_ ? firstSql_ : nextSql_);
    if (!atTop_) {
        bare_.bind(s.get(), QStringLiteral(":k"), lastKey_);
        bare_.bind(s.get(), QStringLiteral(":w"), lastWord_);
        sqlite3_bind_int64(s.get(), sqlite3_bind_parameter_index(s.get(), ":r"), lastRowid_);
    }
    qint64 first = -1;
    while (bare_.step(s.get())) {
        if (first < 0)
            first = sqlite3_column_int64(s.get(), 0);
        e.screen << columnText(s.get(), 1);
        lastRowid_ = sqlite3_column_int64(s.get(), 0);
        lastWord_ = columnText(s.get(), 1);
        lastKey_ = columnText(s.get(), 2);
    }
    atTop_ = false;
    if (first >= 0)
        bareMeanings(bare_, first, e);
    return e;
}

std::vector<Sampled> sampleRows(Bare& b, Rng& rng, int n) {
    const qint64 maxRowid = b.number(QStringLiteral("SELECT max(rowid) FROM lekvor_tablo"));
    std::vector<Sampled> rows;
    if (maxRowid <= 0)
        return rows;
    auto s = b.prepare(QStringLiteral("SELECT Kelime, Anlam1, Anlam2 FROM lekvor_tablo WHERE rowid "
                                      ">= ?1 ORDER BY rowid LIMIT 1"));
    for (int i = 0; i < n; ++i) {
        sqlite3_reset(s.get());
        sqlite3_bind_int64(s.get(), 1, 1 + qint64(rng.below(std::uint64_t(maxRowid))));
        if (b.step(s.get()))
            rows.push_back(
                {columnText(s.get(), 0), columnText(s.get(), 1), columnText(s.get(), 2)});
    }
    return rows;
}

QString typed(const QString& word, Rng& rng) {
    static const QLocale turkish(QLocale::Turkish);
    const double how = rng.unit();
    if (how < 0.35) {
        // Most writers leave the circumflex out.
        QString plain = word;
        for (const auto& [from, to] :
             {std::pair{u'â', u'a'}, std::pair{u'î', u'i'}, std::pair{u'û', u'u'},
              std::pair{u'Â', u'A'}, std::pair{u'Î', u'I'}, std::pair{u'Û', u'U'}})
            plain.replace(QChar(from), QChar(to));
        return plain;
    }
    if (how < 0.7)
        return word;
    if (how < 0.9)
        return turkish.toUpper(word.left(1)) + word.mid(1);
    return turkish.toUpper(word);
}

QStringList keystrokeTexts(const std::vector<Sampled>& rows, Rng& rng, bool raw) {
    QStringList texts;
    for (const Sampled& r : rows) {
        const QString t = typed(r.kelime, rng);
        for (int n = 2; n <= qMin<qsizetype>(6, t.size()); ++n)
            texts << (raw ? t.left(n) : store::asciiLower(t.left(n)));
    }
    return texts;
}

QStringList meaningTexts(const std::vector<Sampled>& rows, Rng& rng, bool raw) {
    static const QRegularExpression nonLetters(QStringLiteral("[^\\p{L}]+"));
    QStringList texts;
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString meaning =
            rows[i].anlam2.isEmpty() || rng.chance(0.7) ? rows[i].anlam1 : rows[i].anlam2;
        QStringList words = meaning.split(nonLetters, Qt::SkipEmptyParts);
        words.removeIf([](const QString& w) { return w.size() < 3; });
        if (words.isEmpty())
            continue;
        QString w;
        if (i % 2) {
            w = words[qsizetype(rng.below(std::uint64_t(words.size())))];
        } else {
            for (const QString& x : words) {
                if (x.size() > w.size())
                    w = x;
            }
        }
        const int length = qMin(int(w.size()), 3 + int(rng.below(6)));
        const int start =
            rng.chance(0.6) ? 0 : int(rng.below(std::uint64_t(w.size() - length + 1)));
        const QString t = typed(w.mid(start, length), rng);
        texts << (raw ? t : store::asciiLower(t));
    }
    return texts;
}

double residentMb() {
    QFile status(QStringLiteral("/proc/self/status"));
    double now = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("VmRSS:"))
                now = line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
        }
    }
    return now;
}

} // namespace bench
