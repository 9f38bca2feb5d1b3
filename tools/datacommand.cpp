#include "datacommand.h"

#include "dictionaryio.h"
#include "formats/formaterror.h"
#include "migrate.h"
#include "progress.h"
#include "store/error.h"
#include "store/paradox/paradoxreader.h"
#include "store/schema.h"
#include "wordtable.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <optional>

namespace tools {
namespace {

const char kProgram[] = "sarvelik-data";

struct Command {
    QLatin1String name;
    int minArguments;
    int maxArguments;
    bool takesFormat;
    bool takesForce;
    bool takesCodePage;
    bool takesInfo; // --name, --description, --author
    bool takesQuiet;
    const char* help;
};

const Command kCommands[] = {
    {QLatin1String("create"), 1, 1, false, false, false, false, false,
     "Usage: sarvelik-data create FILE\n"
     "\n"
     "Makes FILE holding a new, empty word table (lekvor_tablo) with its index\n"
     "(sirala). Refuses if FILE exists.\n"},
    {QLatin1String("import"), 2, 2, true, false, true, false, true,
     "Usage: sarvelik-data import [--format tsv|csv] [--codepage N] [--quiet] FILE SOURCE\n"
     "\n"
     "Adds the words of SOURCE to the word table in FILE, and makes FILE first\n"
     "if it does not exist. SOURCE is UTF-8 text with one word a record and the\n"
     "fields Kelime, Anlam1 and Anlam2 (Anlam2 may be left out):\n"
     "  TSV  fields split by tabs; inside a field \\n, \\r, \\t and \\\\ stand for a\n"
     "       line break, a carriage return, a tab and a backslash.\n"
     "  CSV  fields split by commas (RFC 4180); a field holding a comma, a double\n"
     "       quote or a line break is put in double quotes, its quotes doubled.\n"
     "A first line naming the fields (Kelime, Anlam1, Anlam2) and empty lines are\n"
     "skipped. Faults: more than three fields, an unknown escape, an unclosed\n"
     "quote, an empty headword, a field longer than the table allows, text that\n"
     "is not UTF-8. Each is reported as SOURCE:LINE: message, and then nothing at\n"
     "all is imported.\n"
     "\n"
     "SOURCE \"-\" is standard input: TSV, or CSV with --format csv (a file named\n"
     "- is ./-). A dictionary and the old program's table are read from their\n"
     "files, never from standard input.\n"
     "\n"
     "SOURCE may also be the word table of the previous dictionary program (a\n"
     "Paradox table, lekvor_tablo.DB with its memo file lekvor_tablo.MB beside it),\n"
     "recognised by its content whatever its name. Its faults are reported as\n"
     "SOURCE: record N: message; a damaged table is refused, naming the file.\n"
     "\n"
     "SOURCE may also be a dictionary of other programs, recognised by its content:\n"
     "  StarDict  SOURCE is its .ifo (versions 2.4.2 and 3.0.0), with its .idx or\n"
     "            .idx.gz, its .dict or .dict.dz, and its .syn if it has one.\n"
     "            An entry's first text part becomes Anlam1 and its other text\n"
     "            parts, joined by line breaks, Anlam2. Text parts are plain (m, l,\n"
     "            t, y) or made plain (x XDXF, h HTML, g Pango markup); pictures,\n"
     "            sounds and resources are left out and counted. Each synonym of\n"
     "            the .syn becomes a word with the meanings of its entry, unless\n"
     "            it only spells the entry's headword in other capitals (IŞIK for\n"
     "            Işık).\n"
     "  dictd     SOURCE is its .index, with its .dict or .dict.dz beside it. The\n"
     "            00-database-* entries are metadata, not words. The headword line\n"
     "            at the top of an article is not part of the meaning (the rest of\n"
     "            that line, such as a pronunciation, is). An article numbered\n"
     "            \"1. \" and then \"2. \", their further lines indented by three\n"
     "            blanks, gives its two parts to Anlam1 and Anlam2; any other\n"
     "            article is Anlam1. Index lines that point to one article under\n"
     "            one headword are one word.\n"
     "Its faults are reported as SOURCE: entry N (word): message, or name the\n"
     "dictionary's file that is damaged; then nothing at all is imported. The\n"
     "summary tells the words added and the entries skipped, and why.\n"
     "\n"
     "Options:\n"
     "  --format tsv|csv   the form of SOURCE; by default its extension tells, and\n"
     "                     TSV for standard input\n"
     "  --codepage N       read the old table's text in code page N (1254, 857, ...)\n"
     "                     instead of the one its header names\n"
     "  --quiet            no progress line on a terminal\n"},
    {QLatin1String("export"), 1, 2, true, true, false, true, true,
     "Usage: sarvelik-data export [--format tsv|csv] [--force] [--quiet] FILE [OUT]\n"
     "       sarvelik-data export [--name TEXT] [--description TEXT] [--author TEXT]\n"
     "                            [--force] [--quiet] FILE OUT.ifo|OUT.index\n"
     "\n"
     "Writes the words of the word table in FILE, in the table's order, to OUT, or\n"
     "to standard output when OUT is left out or is \"-\" (a file named - is ./-),\n"
     "as \"import\" reads them back: a line naming the fields, then one record a\n"
     "word.\n"
     "\n"
     "An OUT ending in .ifo is written as a StarDict dictionary (OUT.ifo, .idx, .syn\n"
     "and a .dict.dz), one ending in .index as a dictd database (OUT.index and a\n"
     ".dict.dz, with its 00-database-* entries), each index in the order its\n"
     "readers search it. A word is found as it is written, in lower case,\n"
     "capitalised and in capitals, by the Turkish rule: \"Işık\" by ışık, Işık and\n"
     "IŞIK, though the readers fold I to i. Where they would miss a spelling, the\n"
     "dictd index has a key for it, the StarDict .syn a synonym. Anlam1 and Anlam2\n"
     "stay apart, so that importing the dictionary into an empty table gives the\n"
     "same words and meanings:\n"
     "  StarDict  Anlam1 is the entry's first text part, Anlam2, when it is not\n"
     "            empty, its second.\n"
     "  dictd     the article starts with the headword line. A word with an\n"
     "            Anlam2 is written \"1. \" Anlam1 and \"2. \" Anlam2, their further\n"
     "            lines indented by three blanks; so is an Anlam1 alone that ends\n"
     "            in a line break or would read as numbered. Any other Anlam1 is\n"
     "            written as it stands.\n"
     "Words a format cannot carry (a NUL character; for dictd, a tab or line break\n"
     "in a headword; for StarDict, a headword of 256 bytes or more) are named, and\n"
     "then nothing is written.\n"
     "\n"
     "Options:\n"
     "  --format tsv|csv   the form to write; by default OUT's extension tells,\n"
     "                     and TSV when it does not and on standard output\n"
     "  --name TEXT        the dictionary's name (by default OUT's base name)\n"
     "  --description TEXT what the dictionary is\n"
     "  --author TEXT      who made it\n"
     "  --force            replace OUT (and the files made beside it) if they exist;\n"
     "                     never the articles (OUT.dict.dz) of a dictionary of the\n"
     "                     other format by the same name\n"
     "  --quiet            no progress line on a terminal\n"},
    {QLatin1String("check"), 1, 1, false, false, false, false, false,
     "Usage: sarvelik-data check FILE\n"
     "\n"
     "Tells whether FILE is a word table the program can use, and if not, why:\n"
     "it must be a database with the table lekvor_tablo, its fields Kelime,\n"
     "Anlam1 and Anlam2, its index sirala, and pass the engine's quick check;\n"
     "indexes an earlier version made must be made again by \"upgrade\". Notes say\n"
     "whether sirala is the sort-key index or a plain one. FILE is only read.\n"
     "Exit status 0 when FILE is usable, else 1.\n"},
    {QLatin1String("upgrade"), 1, 1, false, false, false, false, false,
     "Usage: sarvelik-data upgrade FILE\n"
     "\n"
     "Brings a word table that an earlier version of the program made up to date:\n"
     "its index sirala and its meaning index lekvor_anlam are made again, so that\n"
     "a, i and u find the words written with â, î and û (\"kağıt\" finds \"kâğıt\")\n"
     "and such words sort beside their plain spelling. No word is changed. The\n"
     "program refuses such a file and names this command; \"check\" tells whether\n"
     "a file needs it. A file already up to date is left as it is. All in one\n"
     "transaction: a failed or stopped run leaves the file as it was.\n"},
    {QLatin1String("migrate"), 1, 1, false, false, true, false, true,
     "Usage: sarvelik-data migrate [--codepage N] [--quiet] DATA_DIR\n"
     "\n"
     "Converts, in place, a data directory that holds the word table of the\n"
     "previous dictionary program (the Paradox table lekvor_tablo.DB, its memo file\n"
     "and its index files) into one that holds the word table of this program.\n"
     "The new table is made beside the old one, checked, and only then put in its\n"
     "place; the old files are kept in the folder lekvor_tablo-paradox-backup of\n"
     "DATA_DIR. Refuses if that folder exists. A failed or stopped run leaves the\n"
     "old table in place; a directory already converted is left as it is.\n"
     "\n"
     "Options:\n"
     "  --codepage N       read the old table's text in code page N (1254, 857, ...)\n"
     "                     instead of the one its header names\n"
     "  --quiet            no progress line on a terminal\n"},
};

const char kMainHelp[] =
    "Usage: sarvelik-data COMMAND [OPTIONS] ARGUMENTS\n"
    "\n"
    "Makes, fills, exports, checks, upgrades and converts the word table file of\n"
    "Sarvelik (Data/lekvor_tablo.DB beside the program).\n"
    "\n"
    "Commands:\n"
    "  create FILE          make FILE holding a new, empty word table\n"
    "  import FILE SOURCE   add the words of a TSV or CSV file, a StarDict or dictd\n"
    "                       dictionary, or the old program's table, to FILE\n"
    "  export FILE [OUT]    write the words of FILE as TSV or CSV, or as a StarDict\n"
    "                       (OUT.ifo) or dictd (OUT.index) dictionary\n"
    "  check FILE           tell whether FILE is a usable word table, and why not\n"
    "  upgrade FILE         make again the indexes an earlier version made\n"
    "  migrate DATA_DIR     convert the old program's word table in DATA_DIR\n"
    "\n"
    "Options:\n"
    "  -h, --help           show this help; COMMAND --help shows a command's\n"
    "  -v, --version        show the version\n"
    "  --quiet              no progress line on a terminal (import, export, migrate)\n"
    "\n"
    "Exit status: 0 done, 1 failed, 2 wrong usage.\n";

QString words(qint64 count) {
    return count == 1 ? QStringLiteral("1 word") : QStringLiteral("%1 words").arg(count);
}

class Console {
public:
    Console(QIODevice& in, QIODevice& out, QIODevice& err) : in_(in), out_(out), err_(err) {}
    void print(const QString& text) {
        clearProgress();
        out_.write(text.toUtf8());
    }
    void printLine(const QString& text) { print(text + QLatin1Char('\n')); }
    void error(const QString& text) {
        clearProgress();
        err_.write((text + QLatin1Char('\n')).toUtf8());
    }
    int usage(const QString& text, const Command* command) {
        error(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), text));
        error(command ? QStringLiteral("Try \"%1 %2 --help\".")
                            .arg(QLatin1String(kProgram), command->name)
                      : QStringLiteral("Try \"%1 --help\".").arg(QLatin1String(kProgram)));
        return Usage;
    }
    QIODevice& in() { return in_; }
    QIODevice& out() { return out_; }

private:
    static void clearProgress() {
        if (ProgressLine* p = ProgressLine::active())
            p->clear();
    }
    QIODevice& in_;
    QIODevice& out_;
    QIODevice& err_;
};

// "-" names standard input or output, as is usual.
bool isStandardStream(const QString& path) {
    return path == QLatin1String("-");
}

int create(Console& console, const QStringList& args) {
    createWordFile(args[0]);
    console.printLine(QStringLiteral("%1: made an empty word table").arg(args[0]));
    return Success;
}

// The faults of a source that kept it out, and the closing line.
int reportFaults(Console& console, const QString& file, const QString& source,
                 const ImportResult& result, bool byRecord) {
    for (const SourceError& e : result.errors)
        console.error(
            !e.where.isEmpty() ? QStringLiteral("%1: %2: %3").arg(source, e.where, e.message)
            : byRecord ? QStringLiteral("%1: record %2: %3").arg(source).arg(e.line).arg(e.message)
                       : QStringLiteral("%1:%2: %3").arg(source).arg(e.line).arg(e.message));
    if (result.errorCount > result.errors.size())
        console.error(QStringLiteral("%1: %2 more faults not shown")
                          .arg(source, QString::number(result.errorCount - result.errors.size())));
    console.error(
        QStringLiteral("%1: nothing imported (%2 %3 in %4)")
            .arg(file, QString::number(result.errorCount),
                 result.errorCount == 1 ? QStringLiteral("fault") : QStringLiteral("faults"),
                 source));
    return Failure;
}

QString headerNote(const QString& source, qint64 claimed, qint64 read) {
    return QStringLiteral("note: the header of %1 claims %2 records; its data blocks hold %3, "
                          "and those were read")
        .arg(source)
        .arg(claimed)
        .arg(read);
}

QString plural(qint64 n, const char* one, const char* many) {
    return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
}

int importFromDictionary(Console& console, const QString& file, const QString& source,
                         Dictionary kind) {
    DictionaryImport imported;
    try {
        imported = importDictionary(file, source, kind);
    } catch (const formats::Error& e) {
        console.error(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), e.message()));
        console.error(QStringLiteral("%1: nothing imported").arg(file));
        return Failure;
    }
    const ImportResult& result = imported.result;
    if (ProgressLine* p = ProgressLine::active())
        p->clear();
    if (result.errorCount > 0)
        return reportFaults(console, file, source, result, false);
    const formats::ReadCounts& c = imported.counts;
    console.printLine(QStringLiteral("%1: %2 added%3 from the %4 %5, %6 in all")
                          .arg(file, words(result.added),
                               result.created ? QStringLiteral(" to a new word table") : QString(),
                               dictionaryName(kind), source, QString::number(result.total)));
    if (c.synonyms > 0)
        console.printLine(QStringLiteral("  %1 of them from the synonyms")
                              .arg(plural(c.synonyms, "word", "words")));
    if (c.spellings > 0)
        console.printLine(QStringLiteral("  not words: %1 that only spell their entry's headword "
                                         "in other capitals")
                              .arg(plural(c.spellings, "synonym", "synonyms")));
    if (c.noText > 0)
        console.printLine(QStringLiteral("  skipped: %1 with no text (only pictures, sounds or "
                                         "resources)")
                              .arg(plural(c.noText, "entry", "entries")));
    if (c.partsLeftOut > 0)
        console.printLine(QStringLiteral("  left out: %1 (pictures, sounds, resources) of "
                                         "entries that had text too")
                              .arg(plural(c.partsLeftOut, "part", "parts")));
    if (c.metadata > 0)
        console.printLine(QStringLiteral("  not words: %1 of the database's metadata "
                                         "(00-database-*)")
                              .arg(plural(c.metadata, "entry", "entries")));
    return Success;
}

int importedWords(Console& console, const QString& file, const QString& source,
                  const ImportResult& result) {
    if (result.errorCount > 0)
        return reportFaults(console, file, source, result, false);
    console.printLine(QStringLiteral("%1: %2 added%3, %4 in all")
                          .arg(file, words(result.added),
                               result.created ? QStringLiteral(" to a new word table") : QString(),
                               QString::number(result.total)));
    return Success;
}

// Only a word list comes through a stream: a dictionary and the old
// program's table are read from their files, which find the others beside.
int importFromInput(Console& console, const QString& file, std::optional<Format> format,
                    int codePage) {
    if (codePage != 0)
        return console.usage(QStringLiteral("--codepage is for the old program's table, which "
                                            "is read from its files, not from standard input"),
                             &kCommands[1]);
    const QByteArray text = console.in().readAll();
    if (const auto* f = qobject_cast<const QFileDevice*>(&console.in());
        f && f->error() != QFileDevice::NoError)
        throw store::Error(QStringLiteral("standard input: %1").arg(f->errorString()));
    const std::optional<Dictionary> kind = dictionaryByContent(text);
    if (kind || paradox::looksLikeParadoxTable(text.first(qMin<qsizetype>(text.size(), 2048))))
        return console.usage(
            QStringLiteral("standard input holds %1, which is read from its files, not "
                           "from standard input; give the path of its %2")
                .arg(kind ? QStringLiteral("a %1").arg(dictionaryName(*kind))
                          : QStringLiteral("the old program's table"),
                     !kind                           ? QStringLiteral(".DB")
                     : *kind == Dictionary::StarDict ? QStringLiteral(".ifo")
                                                     : QStringLiteral(".index")),
            &kCommands[1]);
    const QString source = QStringLiteral("standard input");
    return importedWords(console, file, source,
                         importWordText(file, text, source, format.value_or(Format::Tsv)));
}

int import(Console& console, const QStringList& args, std::optional<Format> format, int codePage) {
    const QString& file = args[0];
    const QString& source = args[1];
    if (isStandardStream(source))
        return importFromInput(console, file, format, codePage);
    if (const std::optional<Dictionary> kind = dictionaryBySource(source)) {
        if (codePage != 0 || format)
            return console.usage(QStringLiteral("%1 is a %2; --format and --codepage do not apply")
                                     .arg(source, dictionaryName(*kind)),
                                 &kCommands[1]);
        return importFromDictionary(console, file, source, *kind);
    }
    // By content: old tables come under all kinds of names.
    if (isLegacyTable(source)) {
        const ImportResult result = importLegacyWords(file, source, codePage);
        if (result.errorCount > 0)
            return reportFaults(console, file, source, result, true);
        console.printLine(
            QStringLiteral(
                "%1: %2 added%3 from the old program's table %4 (code page %5), %6 in all")
                .arg(file, words(result.added),
                     result.created ? QStringLiteral(" to a new word table") : QString(), source)
                .arg(result.codePage)
                .arg(result.total));
        if (result.claimed != result.read)
            console.printLine(headerNote(source, result.claimed, result.read));
        return Success;
    }
    if (codePage != 0)
        return console.usage(
            QStringLiteral("--codepage is for the old program's table; %1 is not one").arg(source),
            &kCommands[1]);
    if (!format)
        format = formatByExtension(source);
    if (!format)
        return console.usage(QStringLiteral("cannot tell the form of %1 by its name; "
                                            "give --format tsv or --format csv")
                                 .arg(source),
                             &kCommands[1]);
    return importedWords(console, file, source, importWords(file, source, *format));
}

int migrate(Console& console, const QStringList& args, int codePage) {
    const QString& dir = args[0];
    MigrateResult result;
    try {
        result = migrateDataDirectory(dir, codePage);
    } catch (const store::Error& e) {
        console.error(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), e.message()));
        console.error(QStringLiteral("%1: nothing changed").arg(dir));
        return Failure;
    }
    if (result.alreadyDone) {
        console.printLine(QStringLiteral("%1: already holds a word table of this program, %2; "
                                         "nothing changed")
                              .arg(dir, words(result.words)));
    } else {
        console.printLine(QStringLiteral("%1: converted the old program's word table (code page "
                                         "%2): %3 in %4")
                              .arg(dir)
                              .arg(result.codePage)
                              .arg(words(result.words), QLatin1String(store::kTableFile)));
        console.printLine(QStringLiteral("%1: the old files (%2) are kept in %3")
                              .arg(dir, result.kept.join(QStringLiteral(", ")),
                                   QDir::toNativeSeparators(result.backup)));
    }
    for (const QString& note : std::as_const(result.notes))
        console.printLine(QStringLiteral("  note: %1").arg(note));
    return Success;
}

int upgrade(Console& console, const QStringList& args) {
    const UpgradeResult result = upgradeWordFile(args[0]);
    if (result.rebuilt.isEmpty())
        console.printLine(QStringLiteral("%1: already up to date, %2; nothing changed")
                              .arg(args[0], words(result.words)));
    else
        console.printLine(
            QStringLiteral("%1: made again %2; %3 as they were")
                .arg(args[0], result.rebuilt.join(QStringLiteral(" and ")), words(result.words)));
    return Success;
}

int exportToDictionary(Console& console, const QString& file, const QString& outPath,
                       Dictionary kind, const formats::DictionaryInfo& info, bool force) {
    const QStringList files = dictionaryFiles(outPath, kind);
    // Not even --force may break another dictionary.
    if (const QString other = otherDictionaryBeside(outPath, kind); !other.isEmpty())
        throw store::Error(
            QStringLiteral("%1: holds the articles of the %2 %3; this %4 would write over "
                           "them, even with --force. Give it another name or folder.")
                .arg(files.constLast(),
                     dictionaryName(kind == Dictionary::StarDict ? Dictionary::Dictd
                                                                 : Dictionary::StarDict),
                     other, dictionaryName(kind)));
    const QString table = QFileInfo(file).canonicalFilePath();
    for (const QString& path : files) {
        const QFileInfo outInfo(path);
        if (outInfo.exists() && outInfo.canonicalFilePath() == table)
            throw store::Error(QStringLiteral("%1: is the word table itself").arg(path));
        if ((outInfo.exists() || outInfo.isSymLink()) && !force)
            throw store::Error(
                QStringLiteral("%1: the file exists; give --force to replace it").arg(path));
    }
    const qint64 count = exportDictionary(file, outPath, kind, info);
    QStringList names;
    for (const QString& path : files)
        names << QFileInfo(path).fileName();
    console.printLine(
        QStringLiteral("%1: %2 written as a %3 (%4)")
            .arg(outPath, words(count), dictionaryName(kind), names.join(QStringLiteral(", "))));
    return Success;
}

int exportTo(Console& console, const QStringList& args, std::optional<Format> format, bool force,
             const std::optional<formats::DictionaryInfo>& info) {
    const QString& file = args[0];
    if (args.size() == 1 || isStandardStream(args[1])) {
        if (info)
            return console.usage(QStringLiteral("standard output takes TSV or CSV; a StarDict or "
                                                "dictd dictionary is written to files: give an "
                                                "OUT ending in .ifo or .index"),
                                 &kCommands[2]);
        exportWords(file, console.out(), format.value_or(Format::Tsv));
        return Success;
    }
    const std::optional<Dictionary> kind = !format ? dictionaryByOutput(args[1]) : std::nullopt;
    if (info && !kind)
        return console.usage(QStringLiteral("--name, --description and --author are for an OUT "
                                            "ending in .ifo or .index"),
                             &kCommands[2]);
    if (kind)
        return exportToDictionary(console, file, args[1], *kind,
                                  info.value_or(formats::DictionaryInfo{}), force);
    const QString& outPath = args[1];
    if (!format)
        format = formatByExtension(outPath).value_or(Format::Tsv);
    const QFileInfo outInfo(outPath);
    if (outInfo.exists() && outInfo.canonicalFilePath() == QFileInfo(file).canonicalFilePath())
        throw store::Error(QStringLiteral("%1: is the word table itself").arg(outPath));
    if (outInfo.exists() && !force)
        throw store::Error(
            QStringLiteral("%1: the file exists; give --force to replace it").arg(outPath));
    // Written aside and renamed, so a failure leaves an existing OUT as it was.
    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly))
        throw store::Error(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    const qint64 count = exportWords(file, out, *format);
    if (!out.commit())
        throw store::Error(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    console.printLine(QStringLiteral("%1: %2 written").arg(outPath, words(count)));
    return Success;
}

int check(Console& console, const QStringList& args) {
    const CheckReport report = checkWordTable(args[0]);
    if (report.usable)
        console.printLine(
            QStringLiteral("%1: usable word table, %2").arg(args[0], words(report.wordCount)));
    else
        console.printLine(QStringLiteral("%1: not a usable word table").arg(args[0]));
    for (const QString& problem : report.problems)
        console.printLine(QStringLiteral("  problem: %1").arg(problem));
    for (const QString& note : report.notes)
        console.printLine(QStringLiteral("  note: %1").arg(note));
    return report.usable ? Success : Failure;
}

} // namespace

int runDataCommand(const QStringList& arguments, QIODevice& out, QIODevice& err) {
    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return Failure;
    return runDataCommand(arguments, in, out, err);
}

int runDataCommand(const QStringList& arguments, QIODevice& in, QIODevice& out, QIODevice& err) {
    Console console(in, out, err);
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption formatOption(QStringLiteral("format"), QString(),
                                          QStringLiteral("tsv|csv"));
    const QCommandLineOption force(QStringLiteral("force"));
    const QCommandLineOption codePageOption(QStringLiteral("codepage"), QString(),
                                            QStringLiteral("N"));
    const QCommandLineOption quiet(QStringLiteral("quiet"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QString(), QStringLiteral("TEXT"));
    const QCommandLineOption descriptionOption(QStringLiteral("description"), QString(),
                                               QStringLiteral("TEXT"));
    const QCommandLineOption authorOption(QStringLiteral("author"), QString(),
                                          QStringLiteral("TEXT"));
    parser.addOptions({help, version, formatOption, force, codePageOption, quiet, nameOption,
                       descriptionOption, authorOption});
    if (!parser.parse(arguments))
        return console.usage(parser.errorText(), nullptr);

    QStringList args = parser.positionalArguments();
    if (args.isEmpty()) {
        if (parser.isSet(version)) {
            console.printLine(QStringLiteral("%1 %2").arg(QLatin1String(kProgram),
                                                          QCoreApplication::applicationVersion()));
            return Success;
        }
        if (parser.isSet(help)) {
            console.print(QLatin1String(kMainHelp));
            return Success;
        }
        return console.usage(QStringLiteral("no command given"), nullptr);
    }

    const QString name = args.takeFirst();
    const Command* command = nullptr;
    for (const Command& c : kCommands) {
        if (name == c.name)
            command = &c;
    }
    if (!command)
        return console.usage(QStringLiteral("unknown command \"%1\"").arg(name), nullptr);
    if (parser.isSet(help)) {
        console.print(QLatin1String(command->help));
        return Success;
    }
    if (parser.isSet(version))
        return console.usage(QStringLiteral("--version takes no command"), command);
    if (parser.isSet(formatOption) && !command->takesFormat)
        return console.usage(QStringLiteral("%1 takes no --format").arg(name), command);
    if (parser.isSet(force) && !command->takesForce)
        return console.usage(QStringLiteral("%1 takes no --force").arg(name), command);
    if (parser.isSet(codePageOption) && !command->takesCodePage)
        return console.usage(QStringLiteral("%1 takes no --codepage").arg(name), command);
    const bool infoSet =
        parser.isSet(nameOption) || parser.isSet(descriptionOption) || parser.isSet(authorOption);
    if (infoSet && !command->takesInfo)
        return console.usage(
            QStringLiteral("%1 takes no --name, --description or --author").arg(name), command);
    if (parser.isSet(quiet) && !command->takesQuiet)
        return console.usage(QStringLiteral("%1 takes no --quiet").arg(name), command);
    if (args.size() < command->minArguments)
        return console.usage(QStringLiteral("%1: too few arguments").arg(name), command);
    if (args.size() > command->maxArguments)
        return console.usage(QStringLiteral("%1: too many arguments").arg(name), command);

    std::optional<Format> format;
    if (parser.isSet(formatOption)) {
        format = formatByName(parser.value(formatOption));
        if (!format)
            return console.usage(QStringLiteral("--format is tsv or csv, not \"%1\"")
                                     .arg(parser.value(formatOption)),
                                 command);
    }

    int codePage = 0;
    if (parser.isSet(codePageOption)) {
        bool ok = false;
        codePage = parser.value(codePageOption).toInt(&ok);
        if (!ok || codePage <= 0)
            return console.usage(QStringLiteral("--codepage is a code page number, not \"%1\"")
                                     .arg(parser.value(codePageOption)),
                                 command);
    }

    std::optional<formats::DictionaryInfo> info;
    if (infoSet)
        info = formats::DictionaryInfo{parser.value(nameOption), parser.value(descriptionOption),
                                       parser.value(authorOption)};
    // Standard output may be the words themselves; the line goes to error.
    ProgressLine progress(
        command->takesQuiet && !parser.isSet(quiet) &&
        !(name == QLatin1String("export") && (args.size() == 1 || isStandardStream(args[1]))));
    try {
        if (name == QLatin1String("create"))
            return create(console, args);
        if (name == QLatin1String("import"))
            return import(console, args, format, codePage);
        if (name == QLatin1String("migrate"))
            return migrate(console, args, codePage);
        if (name == QLatin1String("upgrade"))
            return upgrade(console, args);
        if (name == QLatin1String("export"))
            return exportTo(console, args, format, parser.isSet(force), info);
        return check(console, args);
    } catch (const store::Error& e) {
        progress.clear();
        console.error(QStringLiteral("%1: %2").arg(QLatin1String(kProgram), e.message()));
        return Failure;
    }
}

} // namespace tools
