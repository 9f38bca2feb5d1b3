/*
 * Turns marked-up article text into plain text in one pass from left to right, with no parse tree
 * and no check that tags pair up. markupToText looks at the character under its position and skips
 * a tag, decodes a reference or copies the character, while the last character of the output tells
 * whether a blank or a line break is still due. Html alone folds whitespace, breaks lines at block
 * elements and drops scripts and styles; tidy then trims the finished text for every kind of
 * markup.
 */
#include "markup.h"

#include <QHash>

namespace formats {
namespace {

// Looked up by exact case, so ccedil and Ccedil give different letters; a name absent here stays
// in the text as it was written.
const QHash<QString, char32_t>& namedEntities() {
    static const QHash<QString, char32_t> names = {
        {QStringLiteral("amp"), U'&'},         {QStringLiteral("lt"), U'<'},
        {QStringLiteral("gt"), U'>'},          {QStringLiteral("quot"), U'"'},
        {QStringLiteral("apos"), U'\''},       {QStringLiteral("nbsp"), U'\u00a0'},
        {QStringLiteral("shy"), U'\u00ad'},    {QStringLiteral("copy"), U'\u00a9'},
        {QStringLiteral("reg"), U'\u00ae'},    {QStringLiteral("deg"), U'\u00b0'},
        {QStringLiteral("middot"), U'\u00b7'}, {QStringLiteral("laquo"), U'\u00ab'},
        {QStringLiteral("raquo"), U'\u00bb'},  {QStringLiteral("times"), U'\u00d7'},
        {QStringLiteral("divide"), U'\u00f7'}, {QStringLiteral("ndash"), U'\u2013'},
        {QStringLiteral("mdash"), U'\u2014'},  {QStringLiteral("lsquo"), U'\u2018'},
        {QStringLiteral("rsquo"), U'\u2019'},  {QStringLiteral("ldquo"), U'\u201c'},
        {QStringLiteral("rdquo"), U'\u201d'},  {QStringLiteral("bull"), U'\u2022'},
        {QStringLiteral("hellip"), U'\u2026'}, {QStringLiteral("euro"), U'\u20ac'},
        {QStringLiteral("trade"), U'\u2122'},  {QStringLiteral("larr"), U'\u2190'},
        {QStringLiteral("rarr"), U'\u2192'},   {QStringLiteral("sect"), U'\u00a7'},
        {QStringLiteral("para"), U'\u00b6'},   {QStringLiteral("iexcl"), U'\u00a1'},
        {QStringLiteral("iquest"), U'\u00bf'}, {QStringLiteral("ccedil"), U'\u00e7'},
        {QStringLiteral("Ccedil"), U'\u00c7'}, {QStringLiteral("ouml"), U'\u00f6'},
        {QStringLiteral("Ouml"), U'\u00d6'},   {QStringLiteral("uuml"), U'\u00fc'},
        {QStringLiteral("Uuml"), U'\u00dc'},   {QStringLiteral("acirc"), U'\u00e2'},
        {QStringLiteral("icirc"), U'\u00ee'},  {QStringLiteral("ucirc"), U'\u00fb'},
    };
    return names;
}

// Compares with case, so the name has to come in lower case, as markupToText passes it.
bool isBlockElement(QStringView name) {
    static const char* const blocks[] = {
        "p",  "div", "li",         "tr", "h1",      "h2",      "h3",     "h4",
        "h5", "h6",  "blockquote", "ul", "ol",      "table",   "dl",     "dt",
        "dd", "pre", "hr",         "br", "section", "article", "header", "footer"};
    for (const char* b : blocks) {
        if (name == QLatin1String(b))
            return true;
    }
    return false;
}

// The reference at text[pos] ('&'), decoded; length is set to what it spans,
// 0 when it is no reference and the '&' stands for itself.
QString decodeReference(const QString& text, qsizetype pos, qsizetype& length) {
    length = 0;
    const qsizetype semi = text.indexOf(QLatin1Char(';'), pos + 1);
    // At most 11 characters may stand between '&' and ';', which keeps a plain '&' from reaching
    // for a ';' far on in the text.
    if (semi < 0 || semi - pos > 12)
        return {};
    const QStringView body = QStringView(text).sliced(pos + 1, semi - pos - 1);
    char32_t code = 0;
    if (body.startsWith(QLatin1Char('#'))) {
        bool ok = false;
        const bool hex =
            body.size() > 1 && (body[1] == QLatin1Char('x') || body[1] == QLatin1Char('X'));
        const uint value = hex ? body.sliced(2).toUInt(&ok, 16) : body.sliced(1).toUInt(&ok, 10);
        // Zero, numbers past the end of Unicode and the surrogate range are refused; length is
        // still 0 here, so such a reference stays in the text as it stands.
        if (!ok || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
            return {};
        code = char32_t(value);
    } else {
        const auto it = namedEntities().constFind(body.toString());
        if (it == namedEntities().cend())
            return {};
        code = *it;
    }
    // Counts both the '&' and the ';': for "&#x131;" semi - pos is 6, the body is "#x131", the
    // result is ı and length is 7.
    length = semi - pos + 1;
    return QString::fromUcs4(&code, 1);
}

// Adds a break only when a line is open, so neighbouring block tags make a single one:
// "<p>a</p><p>b</p>" gives "a" and "b" on two lines with none between. The blanks go first, or one
// standing after the last break would pass for an open line.
void endLine(QString& out) {
    while (out.endsWith(QLatin1Char(' ')))
        out.chop(1);
    if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n')))
        out += QLatin1Char('\n');
}

// Trims blanks at the ends of lines, and empty lines at both ends.
QString tidy(const QString& text, bool foldBlankLines) {
    QStringList lines = text.split(QLatin1Char('\n'));
    QStringList kept;
    for (QString& line : lines) {
        while (line.endsWith(QLatin1Char(' ')) || line.endsWith(QLatin1Char('\t')) ||
               line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Folding also strips leading blanks and keeps one empty line out of a run: "a", "", "",
        // "b" becomes "a", "", "b".
        if (foldBlankLines) {
            while (line.startsWith(QLatin1Char(' ')))
                line.remove(0, 1);
            if (line.isEmpty() && (kept.isEmpty() || kept.last().isEmpty()))
                continue;
        }
        kept << line;
    }
    // Without folding, empty lines at the start are still there; at the end one may be left in
    // either case.
    while (!kept.isEmpty() && kept.first().trimmed().isEmpty())
        kept.removeFirst();
    while (!kept.isEmpty() && kept.last().trimmed().isEmpty())
        kept.removeLast();
    return kept.join(QLatin1Char('\n'));
}

} // namespace

QString markupToText(const QString& text, Markup markup) {
    const bool html = markup == Markup::Html;
    QString out;
    out.reserve(text.size());
    int preDepth = 0;
    // The loop has no step of its own: each branch must move i on, or it would never end.
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == QLatin1Char('<')) {
            const qsizetype close = text.indexOf(QLatin1Char('>'), i + 1);
            if (close < 0) { // a lone '<' is text
                out += c;
                ++i;
                continue;
            }
            QStringView tag = QStringView(text).sliced(i + 1, close - i - 1).trimmed();
            i = close + 1;
            if (tag.startsWith(QLatin1String("!--"))) {
                // A comment may hold '>'; it ends at "-->".
                const qsizetype end = text.indexOf(QLatin1String("-->"), i - 1 - tag.size());
                // The search began within the tag, as the '>' found first may itself belong to
                // "-->". Without a "-->" only the text up to that first '>' is dropped.
                if (end >= 0)
                    i = qMax(i, end + 3);
                continue;
            }
            const bool closing = tag.startsWith(QLatin1Char('/'));
            if (closing)
                tag = tag.sliced(1);
            qsizetype nameEnd = 0;
            while (nameEnd < tag.size() &&
                   (tag[nameEnd].isLetterOrNumber() || tag[nameEnd] == QLatin1Char('_') ||
                    tag[nameEnd] == QLatin1Char('-')))
                ++nameEnd;
            const QString name = tag.first(nameEnd).toString().toLower();
            if (html && !closing && !tag.endsWith(QLatin1Char('/')) &&
                (name == QLatin1String("script") || name == QLatin1String("style"))) {
                // Their text is code, with '<' of its own: skip to the end tag.
                const qsizetype end =
                    text.indexOf(QLatin1String("</") + name, i, Qt::CaseInsensitive);
                // When the end tag is missing, or has no '>', the rest of the text is dropped.
                const qsizetype after = end < 0 ? -1 : text.indexOf(QLatin1Char('>'), end);
                i = after < 0 ? text.size() : after + 1;
                continue;
            }
            if (name == QLatin1String("br")) {
                // Unlike endLine, this adds a break even after a break, so "a<br><br>b" keeps its
                // empty line.
                while (html && out.endsWith(QLatin1Char(' ')))
                    out.chop(1);
                out += QLatin1Char('\n');
                continue;
            }
            // The floor of 0 matters for a stray end tag: at -1 the next pre would only bring the
            // depth back to 0, and its whitespace would be folded.
            if (html && name == QLatin1String("pre"))
                preDepth = qMax(0, preDepth + (closing ? -1 : 1));
            if (html && isBlockElement(name))
                endLine(out);
            continue;
        }
        if (c == QLatin1Char('&')) {
            qsizetype length = 0;
            const QString decoded = decodeReference(text, i, length);
            if (length > 0) {
                // A no-break space becomes a plain blank, added without a look at what precedes
                // it, so several in a row survive where ordinary blanks fold.
                out += decoded == QStringLiteral("\u00a0") ? QStringLiteral(" ") : decoded;
                i += length;
                continue;
            }
        }
        if (html && preDepth == 0 &&
            (c == QLatin1Char(' ') || c == QLatin1Char('\n') || c == QLatin1Char('\t') ||
             c == QLatin1Char('\r'))) {
            // A run of whitespace leaves one blank, and none at the start of the text or of a
            // line: "a \n b" gives "a b".
            if (!out.isEmpty() && !out.endsWith(QLatin1Char(' ')) &&
                !out.endsWith(QLatin1Char('\n')))
                out += QLatin1Char(' ');
            ++i;
            continue;
        }
        out += c;
        ++i;
    }
    return tidy(out, html);
}

} // namespace formats
