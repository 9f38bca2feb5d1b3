/*
 * Turns raw byte arguments, or the lines of an input device, into dictionary look-ups and writes
 * the results as text blocks or JSON lines. The options are read first, then the word table is
 * opened once, and one closure looks up, reports and prints the inputs in order. They share an
 * exit status that starts at Success, falls to Failure when an input finds nothing, and becomes
 * Usage, ending the run, when the store throws.
 */
#include "bakcommand.h"

#include "datacommand.h"
#include "lookup/lookup.h"
#include "store/error.h"

#include <QFileInfo>
#include <QStringDecoder>
#include <optional>

namespace tools {
namespace {

const char kUsage[] =
    "Usage: sarvelik-bak [--json] [--file FILE] [WORD...]\n"
    "Looks up each WORD (or each line of standard input) as met in running text:\n"
    "inflected, typed without Turkish letters, or misspelt.\n"
    "\n"
    "  --json       one JSON object a line for each look-up\n"
    "  --file FILE  the word table to read (default: Data beside the program)\n"
    "  --help       this text\n"
    "  --version    the version\n";

std::optional<QString> utf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() gives a lazy object and the conversion to QString does the work, so with auto here
    // hasError() would be asked before anything was decoded. Stateless makes a sequence cut off at
    // the end, such as a lone C3 byte, an error.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QByteArray jsonString(const QString& s) {
    QByteArray out = "\"";
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        if (u == u'"' || u == u'\\') {
            out += '\\';
            out += char(u);
        } else if (u == u'\n') {
            out += "\\n";
        } else if (u == u'\t') {
            out += "\\t";
        } else if (u < 0x20 || u == 0x7F) {
            out += QByteArray("\\u") + QByteArray::number(u, 16).rightJustified(4, '0');
        } else {
            out += QString(c).toUtf8();
        }
    }
    return out + '"';
}

// An entry's meanings are two strings even when one is empty, and an input without entries gives
// "entries": [].
QByteArray jsonLine(const QString& input, const lookup::Result& result) {
    QByteArray line = "{\"input\": " + jsonString(input) + ", \"entries\": [";
    for (qsizetype i = 0; i < result.entries.size(); ++i) {
        const lookup::Entry& e = result.entries[i];
        if (i > 0)
            line += ", ";
        line += "{\"headword\": " + jsonString(e.headword) +
                ", \"how\": " + jsonString(lookup::howName(e.how)) + ", \"meanings\": [" +
                jsonString(e.meaning1) + ", " + jsonString(e.meaning2) + "]}";
    }
    return line + "]}\n";
}

QByteArray indented(const QString& text, const QByteArray& indent) {
    QByteArray out;
    // split() keeps empty parts, so a text ending in a line break gives a last line holding just
    // the indent.
    for (const QString& l : text.split(QLatin1Char('\n')))
        out += indent + l.toUtf8() + '\n';
    return out;
}

// As dict and sdcv print an article: the word, then each entry's headword
// with how it was found, then its meanings indented.
QByteArray textBlock(const QString& input, const lookup::Result& result) {
    QByteArray out = input.toUtf8() + '\n';
    if (result.entries.isEmpty())
        out += "  (nothing found)\n";
    for (const lookup::Entry& e : result.entries) {
        QString how = lookup::howName(e.how);
        if (e.how != lookup::How::Exact)
            how += QStringLiteral(": ") + e.found;
        out += "  " + e.headword.toUtf8() + "  [" + how.toUtf8() + "]\n";
        for (const QString& m : {e.meaning1, e.meaning2}) {
            if (!m.isEmpty())
                out += indented(m, "      ");
        }
    }
    return out;
}

} // namespace

int runBakCommand(const QByteArrayList& arguments, QIODevice& in, QIODevice& out, QIODevice& err,
                  const QString& defaultTable) {
    auto usage = [&](const QByteArray& message) {
        err.write("sarvelik-bak: " + message + "\n" + kUsage);
        return int(Usage);
    };
    bool json = false;
    QString table = defaultTable;
    QByteArrayList words;
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& a = arguments[i];
        if (options && a == "--") {
            options = false;
        } else if (options && a == "--json") {
            json = true;
        } else if (options && a == "--file") {
            // The next argument is taken whatever it looks like, so "--file --json" names a table
            // called --json.
            if (++i == arguments.size())
                return usage("--file needs a FILE");
            const std::optional<QString> name = utf8(arguments[i]);
            table = name ? *name : QFile::decodeName(arguments[i]);
        } else if (options && a == "--help") {
            out.write(kUsage);
            return Success;
        } else if (options && a == "--version") {
            out.write("sarvelik-bak " SARVELIK_VERSION "\n");
            return Success;
        } else if (options && a.startsWith('-') && a.size() > 1) {
            return usage("unknown option " + a);
        } else {
            // A lone "-" comes here as a word, and so does "--json" once "--" has been met.
            words.append(a);
        }
    }

    // An optional, because the look-up is made inside the try and used after it.
    std::optional<lookup::Lookup> look;
    try {
        if (!QFileInfo(table).isFile())
            throw store::Error(QStringLiteral("No word table at %1").arg(table));
        look.emplace(table);
    } catch (const store::Error& e) {
        err.write("sarvelik-bak: cannot read the word table:\n" + e.message().toUtf8() + "\n");
        return Usage;
    }
    const QString missing = look->missingMorphology();
    // This is a warning: the look-ups go on and the exit status is not changed by it.
    if (!missing.isEmpty())
        err.write("sarvelik-bak: " + missing.toUtf8() + "\n");

    int status = Success;
    bool first = true;
    auto one = [&](const QByteArray& bytes, const QByteArray& where) {
        const std::optional<QString> text = utf8(bytes);
        lookup::Result result;
        if (!text) {
            err.write("sarvelik-bak: " + where + " is not UTF-8 text\n");
            // Bad bytes become replacement characters, so the output still has a block or line for
            // this input.
            result.input = QString::fromUtf8(bytes);
        } else {
            try {
                result = look->find(*text);
            } catch (const store::Error& e) {
                // Nothing is printed for this input, and the false returned below ends the loop
                // that called; results already written stay.
                err.write("sarvelik-bak: " + e.message().toUtf8() + "\n");
                status = Usage;
                return false;
            }
            if (result.shortened)
                err.write("sarvelik-bak: " + where + ": only its first " +
                          QByteArray::number(lookup::kMaxWords) + " words were looked up\n");
        }
        if (!result.foundSomething() && status == Success)
            status = Failure;
        if (json) {
            out.write(jsonLine(result.input, result));
        } else {
            if (!first)
                out.write("\n");
            out.write(textBlock(result.input, result));
        }
        first = false;
        return true;
    };
    // Words on the command line keep standard input from being read.
    if (!words.isEmpty()) {
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (!one(words[i], "word " + QByteArray::number(i + 1)))
                break;
        }
        return status;
    }
    qint64 lineNumber = 0;
    while (true) {
        QByteArray line = in.readLine();
        // A blank line in the input still arrives as "\n", so an empty array here means the end
        // and not a blank line.
        if (line.isEmpty() && (in.atEnd() || !in.isReadable()))
            break;
        ++lineNumber;
        if (line.endsWith('\n'))
            line.chop(1);
        // Done after the line break is gone, so "ev\r\n" becomes "ev".
        if (line.endsWith('\r'))
            line.chop(1);
        if (!one(line, "line " + QByteArray::number(lineNumber)))
            break;
    }
    return status;
}

} // namespace tools
